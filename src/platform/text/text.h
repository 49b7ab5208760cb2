// GBK byte-string texts: the program's one text type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yjx {

// GBK bytes. A missing text and the empty text are the same thing.
using Text = std::string;

// The first member is element 0.
using TextArray = std::vector<Text>;

// Bytes, not characters: a Chinese character counts 2.
inline std::size_t TextLength(std::string_view text) {
    return text.size();
}

// Byte order with bytes unsigned, no locale; negative, zero or positive.
int CompareText(std::string_view a, std::string_view b);

// Whether a GBK lead byte starts a double-byte character here.
constexpr bool IsLeadByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

// Position of the next whole-character occurrence of `needle` in `text` at or after `from`, stepping
// over double-byte characters so that a match never starts on a trailing byte; npos when none.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

// A limit of 0 or less yields nothing; without a limit the member count is unbounded. The rest after
// the last separator becomes a member only when it is not empty, and a reached limit drops the rest.
TextArray Split(std::string_view text, std::string_view separator, std::optional<int> limit = std::nullopt);
// The same into an array that is emptied first, so that a loop can reuse its storage.
void SplitInto(std::string_view text, std::string_view separator, TextArray& members,
               std::optional<int> limit = std::nullopt);

// Every occurrence replaced in one left-to-right pass, never rescanning an inserted value.
Text ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value);

}  // namespace yjx
