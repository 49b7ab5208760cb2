/*
 * Parses a plain-text tracking answer, cut at its first NUL, into parallel arrays of step times
 * and descriptions, appending one pair for each CR LF line.
 */
#include "query/tracking_answer.h"

namespace yjx {

bool ParseTrackingAnswer(std::string_view body, TextArray& times, TextArray& descriptions) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (text.empty()) return false;
    // Lines as Split(text, "\r\n") makes them, walked in place: an answer can be long.
    TextArray step;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = FindText(text, "\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        SplitInto(line, "  ", step);
        // A line that does not split into exactly two parts fails the whole answer; pairs from
        // earlier lines stay appended.
        if (step.size() != 2) return false;
        times.push_back(std::move(step[0]));
        descriptions.push_back(std::move(step[1]));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return times.size() == descriptions.size();
}

}  // namespace yjx
