// 爱查快递's signed form (its published API document): numeric id, and per request a 10-digit
// timestamp and sign = lower-case hex MD5 of secret + number + timestamp; a JSON answer; HTTPS.
#pragma once

#include "tracking/tracking_provider.h"

namespace yjx {

class IckdSignedProvider final : public TrackingProvider {
public:
    IckdSignedProvider(std::string host, std::string id, std::string secret)
        : host_(std::move(host)), id_(std::move(id)), secret_(std::move(secret)) {}

    Text Name() const override;
    HttpRequest BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                             std::int64_t unixTime) const override;
    TrackingResult ReadAnswer(FetchResult received) const override;

    // The documented meaning of an errCode; empty for one the document does not list.
    static Text ErrorText(long long errCode);

private:
    std::string host_;
    std::string id_;
    std::string secret_;
};

}  // namespace yjx
