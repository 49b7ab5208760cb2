// What a tracking query brings back: the parcel's steps in answer order, or why there are none.
#pragma once

#include <string>
#include <vector>

#include "platform/text/text.h"

namespace yjx {

struct TrackingStep {
    Text time;  // as the service wrote it, never interpreted
    Text description;
};

struct TrackingResult {
    enum class Outcome {
        Found,      // at least one step
        Failed,     // nothing usable came back
        Cancelled,  // the window is closing: nothing more is shown
        Unserved,   // the service in use does not carry this company: nothing was sent
    };
    Outcome outcome = Outcome::Failed;
    std::vector<TrackingStep> steps;
    std::string reason;  // why it failed, for tests and logs, never shown
    // The service's own reason for a structured failure, in Chinese, for the user; empty when
    // nothing but "query failed" can be said.
    Text shownReason = {};

    bool Found() const { return outcome == Outcome::Found; }
};

}  // namespace yjx
