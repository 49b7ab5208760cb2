#include "tracking/tracking_service.h"

#include "tracking/tracking_answer.h"
#include "tracking_build_settings.h"

namespace yjx {
namespace {

// A typed '%' is a percent sign: sent bare, the service would read it and the two bytes after it as
// an escape, and "a%20b" would reach it as "a b". Every byte counts, even one after a lead byte.
Text PercentSignsEscaped(std::string_view number) {
    Text out;
    out.reserve(number.size());
    for (const char c : number) {
        if (c == '%') {
            out += "%25";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

TrackingSettings BuiltInTrackingSettings() {
    return {kTrackingHost, kTrackingAccessKey, {}};
}

TrackingService::TrackingService(TrackingSettings settings)
    : settings_(std::move(settings)), http_(settings_.fetch) {}

std::string TrackingService::QueryUrl(const Text& companyCode, const Text& trackingNumber) const {
    // Each step works on the result of the one before, so "[id]" typed into a number gets the key.
    Text target = "/?com=[com]&nu=[nu]&id=[id]&type=text";
    target = ReplaceAll(target, "[com]", companyCode);
    target = ReplaceAll(target, "[nu]", PercentSignsEscaped(trackingNumber));
    target = ReplaceAll(target, "[id]", settings_.accessKey);
    return "http://" + settings_.host + target;
}

TrackingResult TrackingService::TrackingQuery(const Text& companyCode, const Text& trackingNumber) {
    FetchResult fetched = http_.FetchUrl(QueryUrl(companyCode, trackingNumber));
    TrackingResult result;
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
    // The status is not examined: an error page fails below like any other answer that doesn't read.
    if (ParseTrackingAnswer(fetched.body, result.steps)) {
        result.outcome = TrackingResult::Outcome::Found;
    } else {
        result.steps.clear();
        result.reason = "HTTP " + std::to_string(fetched.status) + ": the answer is not lines of steps";
    }
    return result;
}

}  // namespace yjx
