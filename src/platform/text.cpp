#include "platform/text.h"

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
    if (needle.empty()) return std::string_view::npos;
    std::size_t i = from;
    while (i + needle.size() <= text.size()) {
        if (text.compare(i, needle.size(), needle) == 0) return i;
        // A lead byte at the very end has no partner; stepping by one then simply ends the scan.
        i += IsLeadByte(text[i]) ? 2 : 1;
    }
    return std::string_view::npos;
}

TextArray Split(std::string_view text, std::string_view separator, std::optional<int> limit) {
    TextArray members;
    if (text.empty() || (limit && *limit <= 0)) return members;
    if (separator.empty()) {
        members.emplace_back(text);
        return members;
    }
    const auto reached = [&] { return limit && members.size() >= static_cast<std::size_t>(*limit); };
    std::size_t start = 0;
    for (std::size_t at = FindText(text, separator); at != std::string_view::npos;
         at = FindText(text, separator, start)) {
        members.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
        if (reached()) return members;
    }
    if (start < text.size()) members.emplace_back(text.substr(start));
    return members;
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
