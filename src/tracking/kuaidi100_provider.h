// 快递100's enterprise real-time query (its published document): a POST of customer, param (JSON
// of com and num) and sign = upper-case hex MD5 of param + key + customer; a JSON answer; HTTPS.
#pragma once

#include "tracking/tracking_provider.h"

namespace yjx {

class Kuaidi100Provider final : public TrackingProvider {
public:
    Kuaidi100Provider(std::string host, std::string customer, std::string key)
        : host_(std::move(host)), customer_(std::move(customer)), key_(std::move(key)) {}

    Text Name() const override;
    std::optional<std::string> CompanyCode(const Text& classicCode) const override;
    HttpRequest BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                             std::int64_t unixTime) const override;
    TrackingResult ReadAnswer(FetchResult received) const override;

private:
    std::string host_;
    std::string customer_;
    std::string key_;
};

}  // namespace yjx
