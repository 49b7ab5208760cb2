#include "tracking/tracking_service.h"

#include <QDateTime>

#include "platform/text/codec.h"
#include "tracking_build_settings.h"

namespace yjx {

TrackingSettings BuiltInTrackingSettings() {
    return {kTrackingHost, kTrackingAccessKey, {}};
}

TrackingService::TrackingService(TrackingSettings settings)
    : settings_(std::move(settings)), provider_(MakeTrackingProvider(settings_)), http_(settings_.fetch) {}

Text TrackingService::Credit() const {
    return Gbk("查询端口由") + provider_->Name() + Gbk("提供");
}

TrackingResult TrackingService::TrackingQuery(const Text& companyCode, const Text& trackingNumber) {
    TrackingResult result;
    const std::optional<std::string> code = provider_->CompanyCode(companyCode);
    if (!code) {
        result.outcome = TrackingResult::Outcome::Unserved;
        result.reason = "the service does not carry " + companyCode;
        result.shownReason = Gbk("当前的查询接口(") + provider_->Name() + Gbk(")不支持查询该快递公司");
        return result;
    }
    const std::int64_t now = settings_.unixClock ? settings_.unixClock() : QDateTime::currentSecsSinceEpoch();
    HttpRequest request = provider_->BuildRequest(*code, trackingNumber, now);
    // Shared with the transfer's thread, which may outlive this call when the wait gives up.
    const std::shared_ptr<AnswerReader> reader = provider_->StartReading();
    if (reader)
        request.onReceived = [reader](std::string_view soFar, std::size_t announced) {
            reader->Arrived(soFar, announced);
        };
    FetchResult fetched = http_.Fetch(request);
    switch (fetched.outcome) {
        case FetchResult::Outcome::Cancelled:
            result.outcome = TrackingResult::Outcome::Cancelled;
            result.reason = "cancelled";
            return result;
        case FetchResult::Outcome::GaveUp:
            result.reason = "no answer within the wait";
            return result;
        case FetchResult::Outcome::Failed:
            result.reason = "transfer failed: " + fetched.error;
            return result;
        case FetchResult::Outcome::Received:
            break;
    }
    return reader ? reader->Finish(std::move(fetched)) : provider_->ReadAnswer(std::move(fetched));
}

}  // namespace yjx
