// The one network access of the program: asking the tracking service where a parcel is.
#pragma once

#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "platform/text/text.h"
#include "tracking/tracking_provider.h"
#include "tracking/tracking_result.h"
#include "tracking/tracking_settings.h"

namespace yjx {

class TrackingService {
public:
    explicit TrackingService(TrackingSettings settings);

    // Asks the service in use about a built-in courier (its classic code) and a number. Found when
    // the whole answer read as steps; Unserved, with nothing sent, for a company the service lacks.
    TrackingResult TrackingQuery(const Text& companyCode, const Text& trackingNumber);

    // The classic form's URL for these settings' host and access key.
    std::string QueryUrl(const Text& companyCode, const Text& trackingNumber) const {
        return ClassicQueryUrl(settings_.host, settings_.accessKey, companyCode, trackingNumber);
    }

    // The status bar's words for the service in use: "查询端口由…提供".
    Text Credit() const;

    // Ends every query still waiting as cancelled.
    void CancelAll() { http_.CancelAll(); }

private:
    TrackingSettings settings_;
    std::unique_ptr<TrackingProvider> provider_;
    HttpClient http_;
};

}  // namespace yjx
