// Whatever the service sends, reading its answer must neither crash nor accept a broken line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "query/tracking_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    yjx::TextArray times, descriptions;
    const bool ok = yjx::ParseTrackingAnswer(body, times, descriptions);
    if (times.size() != descriptions.size()) std::abort();
    if (ok && times.empty()) std::abort();
    if (ok) {
        for (std::size_t i = 0; i < times.size(); ++i) {
            // A step is exactly two members: neither part holds another separator or a line end.
            if (yjx::Split(times[i], "  ").size() > 1 || yjx::Split(descriptions[i], "  ").size() > 1)
                std::abort();
            if (yjx::FindText(descriptions[i], "\r\n") != std::string_view::npos) std::abort();
        }
    }
    return 0;
}
