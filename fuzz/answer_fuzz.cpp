// Whatever the service sends, reading its answer must neither crash nor accept a broken line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "tracking/tracking_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<yjx::TrackingStep> steps;
    const bool ok = yjx::ParseTrackingAnswer(body, steps);
    if (ok && steps.empty()) std::abort();
    if (ok) {
        for (const yjx::TrackingStep& step : steps) {
            // A step is exactly two members: neither part holds another separator or a line end.
            if (yjx::Split(step.time, "  ").size() > 1 || yjx::Split(step.description, "  ").size() > 1)
                std::abort();
            if (yjx::FindText(step.description, "\r\n") != std::string_view::npos) std::abort();
        }
    }
    return 0;
}
