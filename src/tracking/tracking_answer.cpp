#include "tracking/tracking_answer.h"

#include <algorithm>
#include <array>
#include <cstring>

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
// one walk over the characters: an answer can be a hundred thousand lines long. Unless the text is
// whole, a line not yet ended by CR LF is left for the next call.
TrackingAnswerLines::Walk TrackingAnswerLines::ReadLines(std::string_view text, bool whole) {
    const std::size_t size = text.size();
    std::size_t i = next_;
    while (i < size) {
        const std::size_t lineStart = i;
        std::size_t memberStart = i;
        std::size_t members[2][2] = {};
        std::size_t count = 0;
        bool ended = false;  // by CR LF
        while (i < size) {
            // Most bytes are none of the three kinds below: they are passed over in a tight loop.
            while (i < size && !kStops[static_cast<unsigned char>(text[i])]) ++i;
            if (i >= size) break;
            const char c = text[i];
            if (IsLeadByte(c)) {
                // A lead byte takes the byte after it along, even one that looks like a separator.
                do i += 2;
                while (i < size && IsLeadByte(text[i]));
            } else if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ended = true;
                break;
            } else if (c == ' ' && i + 1 < size && text[i + 1] == ' ') {
                if (count == 2) return Walk::Broken;
                members[count][0] = memberStart;
                members[count][1] = i - memberStart;
                ++count;
                i += 2;
                memberStart = i;
            } else {
                ++i;
            }
        }
        if (!ended && !whole) return Walk::Unfinished;
        const std::size_t lineEnd = std::min(i, size);
        // What follows the last separator is a member only when there is something.
        if (lineEnd > lineStart && memberStart < lineEnd) {
            if (count == 2) return Walk::Broken;
            members[count][0] = memberStart;
            members[count][1] = lineEnd - memberStart;
            ++count;
        }
        if (count != 2) return Walk::Broken;
        read_.push_back({members[0][0], members[0][1], members[1][0], members[1][1]});
        if (!ended) return Walk::Done;
        i += 2;
        next_ = i;
    }
    return Walk::Read;
}

void TrackingAnswerLines::ReadArrived(std::string_view soFar) {
    if (stopped_) return;
    // A NUL ends the answer: what came before it is all there will be, and is read at the end.
    if (std::memchr(soFar.data() + nulSearched_, '\0', soFar.size() - nulSearched_)) {
        stopped_ = true;
        return;
    }
    nulSearched_ = soFar.size();
    if (ReadLines(soFar, false) == Walk::Broken) stopped_ = broken_ = true;
}

bool TrackingAnswerLines::Finish(std::string_view body, std::vector<TrackingStep>& steps) {
    const std::string_view text = body.substr(0, body.find('\0'));
    const bool ok = !text.empty() && !broken_ && ReadLines(text, true) != Walk::Broken;
    steps.reserve(steps.size() + read_.size());
    for (const Step& step : read_)
        steps.push_back(
            {body.substr(step.timeAt, step.timeSize), body.substr(step.descriptionAt, step.descriptionSize)});
    read_.clear();
    return ok;
}

bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps) {
    return TrackingAnswerLines().Finish(body, steps);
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
