#include "platform/text/text.h"

#include <cstring>

namespace yjx {

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common != 0) {
        // memcmp compares as unsigned char, which is the order wanted here.
        if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty() || from > text.size() || text.size() - from < needle.size())
        return std::string_view::npos;
    const std::size_t last = text.size() - needle.size();  // the last place a match can start
    std::size_t start = from;                              // always the start of a character
    std::size_t candidate = from;
    while (candidate <= last) {
        const auto* hit = static_cast<const char*>(
            std::memchr(text.data() + candidate, needle.front(), last - candidate + 1));
        if (!hit) break;
        const auto at = static_cast<std::size_t>(hit - text.data());
        // A lead byte takes the byte after it along, even one that looks like the separator.
        while (start < at) start += IsLeadByte(text[start]) ? 2 : 1;
        if (start == at && std::memcmp(hit + 1, needle.data() + 1, needle.size() - 1) == 0) return at;
        candidate = start == at ? at + 1 : start;
    }
    return std::string_view::npos;
}

TextArray Split(std::string_view text, std::string_view separator, std::optional<int> limit) {
    TextArray members;
    SplitInto(text, separator, members, limit);
    return members;
}

void SplitInto(std::string_view text, std::string_view separator, TextArray& members,
               std::optional<int> limit) {
    members.clear();
    if (text.empty() || (limit && *limit <= 0)) return;
    if (separator.empty()) {
        members.emplace_back(text);
        return;
    }
    const auto reached = [&] { return limit && members.size() >= static_cast<std::size_t>(*limit); };
    std::size_t start = 0;
    for (std::size_t at = FindText(text, separator); at != std::string_view::npos;
         at = FindText(text, separator, start)) {
        members.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
        if (reached()) return;
    }
    if (start < text.size()) members.emplace_back(text.substr(start));
}

Text ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value) {
    Text out;
    out.reserve(text.size() + value.size());
    std::size_t start = 0;
    for (std::size_t at = FindText(text, placeholder); at != std::string_view::npos;
         at = FindText(text, placeholder, start)) {
        out.append(text.substr(start, at - start)).append(value);
        start = at + placeholder.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace yjx
