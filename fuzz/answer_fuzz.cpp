// Whatever the service sends, reading its answer must neither crash nor accept a broken line, and
// reading it as it arrives, in whatever pieces, must come to the same steps as reading it whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/text/text.h"
#include "tracking/tracking_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces the rest arrives in.
    const std::size_t piece = 1 + data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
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

    yjx::TrackingAnswerLines lines;
    for (std::size_t arrived = piece; arrived < body.size(); arrived += piece)
        lines.ReadArrived(body.substr(0, arrived), body.size());
    std::vector<yjx::TrackingStep> inPieces;
    if (lines.Finish(body, inPieces) != ok || inPieces.size() != steps.size()) std::abort();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (inPieces[i].time.data() != steps[i].time.data() ||
            inPieces[i].time.size() != steps[i].time.size() ||
            inPieces[i].description.data() != steps[i].description.data() ||
            inPieces[i].description.size() != steps[i].description.size())
            std::abort();
    }
    return 0;
}
