// The one network access of the program: asking the tracking service where a parcel is.
#pragma once

#include <string>

#include "platform/http_fetch.h"
#include "platform/text.h"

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

    // Appends the parcel's steps to the arrays; false when nothing usable came back (the arrays may
    // then hold some steps already, which callers discard).
    bool TrackingQuery(const Text& companyCode, const Text& trackingNumber, TextArray& times,
                       TextArray& descriptions);
    bool TrackingQuery(const Text& companyCode, const Text& trackingNumber, const Text& accessKey,
                       TextArray& times, TextArray& descriptions);

    // "http://" + host + the template with its placeholders replaced, in the order com, nu, id.
    std::string QueryUrl(const Text& companyCode, const Text& trackingNumber, const Text& accessKey) const;

    // Ends any query still waiting, with failure.
    void CancelAll() { http_.CancelAll(); }

private:
    TrackingSettings settings_;
    HttpClient http_;
};

}  // namespace yjx
