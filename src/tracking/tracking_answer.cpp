#include "tracking/tracking_answer.h"

namespace yjx {

bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (text.empty()) return false;
    // Lines as Split(text, "\r\n") makes them, walked in place: an answer can be long.
    TextArray parts;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = FindText(text, "\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        SplitInto(line, "  ", parts);
        if (parts.size() != 2) return false;
        steps.push_back({std::move(parts[0]), std::move(parts[1])});
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return true;
}

}  // namespace yjx
