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
    };
    Outcome outcome = Outcome::Failed;
    std::vector<TrackingStep> steps;
    std::string reason;  // why it failed, for tests and logs; the user sees one fixed message

    bool Found() const { return outcome == Outcome::Found; }
};

}  // namespace yjx
