#include "tracking/tracking_answer.h"

#include <algorithm>

namespace yjx {

// Lines as Split(text, "\r\n") makes them and each line's members as Split(line, "  ") does, found in
// one walk over the characters: an answer can be a hundred thousand lines long.
bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (text.empty()) return false;
    steps.reserve(steps.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t lineStart = i;
        std::size_t memberStart = i;
        std::string_view members[2];
        std::size_t count = 0;
        bool ended = false;  // by CR LF
        while (i < size) {
            const char c = text[i];
            if (IsLeadByte(c)) {
                i += 2;  // a lead byte takes the byte after it along, even one that looks like a separator
            } else if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ended = true;
                break;
            } else if (c == ' ' && i + 1 < size && text[i + 1] == ' ') {
                if (count == 2) return false;
                members[count++] = text.substr(memberStart, i - memberStart);
                i += 2;
                memberStart = i;
            } else {
                ++i;
            }
        }
        const std::size_t lineEnd = std::min(i, size);
        // What follows the last separator is a member only when there is something.
        if (lineEnd > lineStart && memberStart < lineEnd) {
            if (count == 2) return false;
            members[count++] = text.substr(memberStart, lineEnd - memberStart);
        }
        if (count != 2) return false;
        steps.push_back({Text(members[0]), Text(members[1])});
        if (!ended) break;
        i += 2;
    }
    return true;
}

}  // namespace yjx
