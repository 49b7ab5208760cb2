// 爱查快递's older request form: a GET with the access key, answered in plain text.
#pragma once

#include "tracking/tracking_provider.h"

namespace yjx {

class ClassicProvider final : public TrackingProvider {
public:
    ClassicProvider(std::string host, Text accessKey)
        : host_(std::move(host)), accessKey_(std::move(accessKey)) {}

    Text Name() const override;
    HttpRequest BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                             std::int64_t unixTime) const override;
    TrackingResult ReadAnswer(FetchResult received) const override;
    std::shared_ptr<AnswerReader> StartReading() const override;

private:
    std::string host_;
    Text accessKey_;
};

}  // namespace yjx
