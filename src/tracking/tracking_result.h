// What a tracking query brings back: the parcel's steps in answer order, or why there are none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace yjx {

// Views of the result's text: a long answer is held once, however many steps it has.
struct TrackingStep {
    std::string_view time;  // as the service wrote it, never interpreted
    std::string_view description;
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
    // What the steps are views of: the answer itself, or the texts read out of it.
    std::shared_ptr<const std::string> text = {};

    bool Found() const { return outcome == Outcome::Found; }
};

// Adds steps whose texts are held elsewhere: they are copied into the result's own text.
void AddSteps(TrackingResult& result, const std::vector<std::pair<Text, Text>>& steps);

}  // namespace yjx
