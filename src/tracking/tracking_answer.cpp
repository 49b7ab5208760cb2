#include "tracking/tracking_answer.h"

#include <algorithm>
#include <array>

namespace yjx {

namespace {

// The bytes where reading an answer must look closer: a line end, a blank, a double-byte character.
constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    stops['\r'] = stops[' '] = true;
    for (int b = 0x80; b < 0x100; ++b) stops[static_cast<std::size_t>(b)] = IsLeadByte(static_cast<char>(b));
    return stops;
}();

}  // namespace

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
            // Most bytes are none of the three kinds below: they are passed over in a tight loop.
            while (i < size && !kStops[static_cast<unsigned char>(text[i])]) ++i;
            if (i >= size) break;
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
        steps.push_back({members[0], members[1]});
        if (!ended) break;
        i += 2;
    }
    return true;
}

void AddSteps(TrackingResult& result, const std::vector<std::pair<Text, Text>>& steps) {
    // Every step, those already there too, points into one new text, sized first so that it never
    // moves while the views are taken.
    std::size_t size = 0;
    for (const TrackingStep& step : result.steps) size += step.time.size() + step.description.size();
    for (const auto& [time, description] : steps) size += time.size() + description.size();
    auto text = std::make_shared<std::string>();
    text->reserve(size);
    const auto keep = [&text](std::string_view part) {
        const std::size_t at = text->size();
        text->append(part);
        return std::string_view(*text).substr(at);
    };
    for (TrackingStep& step : result.steps) {
        step.time = keep(step.time);
        step.description = keep(step.description);
    }
    for (const auto& [time, description] : steps) {
        const std::string_view kept = keep(time);
        result.steps.push_back({kept, keep(description)});
    }
    result.text = std::move(text);
}

}  // namespace yjx
