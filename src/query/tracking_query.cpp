/*
 * Builds the classic query URL from the configured host and an access key, fetches it over HTTP
 * and hands the body to ParseTrackingAnswer. The two TrackingQuery overloads differ only in whose
 * key goes into the URL: the stored one, or one the caller passes.
 */
#include "query/tracking_query.h"

#include "query/tracking_answer.h"
#include "tracking_build_settings.h"

namespace yjx {

TrackingSettings BuiltInTrackingSettings() {
    return {kTrackingHost, kTrackingAccessKey, {}};
}

TrackingService::TrackingService(TrackingSettings settings)
    : settings_(std::move(settings)), http_(settings_.fetch) {}

std::string TrackingService::QueryUrl(const Text& companyCode, const Text& trackingNumber,
                                      const Text& accessKey) const {
    // Each step works on the result of the one before, so "[id]" typed into a number gets the key.
    Text target = "/?com=[com]&nu=[nu]&id=[id]&type=text";
    target = ReplaceAll(target, "[com]", companyCode);
    target = ReplaceAll(target, "[nu]", trackingNumber);
    target = ReplaceAll(target, "[id]", accessKey);
    return "http://" + settings_.host + target;
}

bool TrackingService::TrackingQuery(const Text& companyCode, const Text& trackingNumber, TextArray& times,
                                    TextArray& descriptions) {
    return TrackingQuery(companyCode, trackingNumber, settings_.accessKey, times, descriptions);
}

bool TrackingService::TrackingQuery(const Text& companyCode, const Text& trackingNumber,
                                    const Text& accessKey, TextArray& times, TextArray& descriptions) {
    const std::string body = http_.FetchUrl(QueryUrl(companyCode, trackingNumber, accessKey));
    return ParseTrackingAnswer(body, times, descriptions);
}

}  // namespace yjx
