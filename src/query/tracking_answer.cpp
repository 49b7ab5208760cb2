#include "query/tracking_answer.h"

namespace yjx {

bool ParseTrackingAnswer(std::string_view body, TextArray& times, TextArray& descriptions) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (text.empty()) return false;
    for (const Text& line : Split(text, "\r\n")) {
        TextArray step = Split(line, "  ");
        if (step.size() != 2) return false;
        times.push_back(std::move(step[0]));
        descriptions.push_back(std::move(step[1]));
    }
    return times.size() == descriptions.size();
}

}  // namespace yjx
