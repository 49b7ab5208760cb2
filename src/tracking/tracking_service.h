// The one network access of the program: asking the tracking service where a parcel is.
#pragma once

#include <string>

#include "platform/http/http_client.h"
#include "platform/text/text.h"
#include "tracking/tracking_result.h"

namespace yjx {

struct TrackingSettings {
    std::string host;  // may carry a port: "127.0.0.1:8080"
    Text accessKey;
    FetchOptions fetch;
};

// The host and access key this build was configured with.
TrackingSettings BuiltInTrackingSettings();

class TrackingService {
public:
    explicit TrackingService(TrackingSettings settings);

    // Asks with the configured access key. Found when the whole answer read as steps.
    TrackingResult TrackingQuery(const Text& companyCode, const Text& trackingNumber);

    // "http://" + host + the template with its placeholders replaced, in the order com, nu, id; the
    // number's '%' signs go in as "%25", everything else as it is.
    std::string QueryUrl(const Text& companyCode, const Text& trackingNumber) const;

    // Ends every query still waiting as cancelled.
    void CancelAll() { http_.CancelAll(); }

private:
    TrackingSettings settings_;
    HttpClient http_;
};

}  // namespace yjx
