// The one conversion between GBK texts and the rest of the world (widgets, UTF-8 files).
#pragma once

#include <QString>
#include <string_view>

#include "platform/text/text.h"

namespace yjx {

// GB18030 both ways: byte-identical to GBK for every GBK character, and a pasted character outside
// GBK still survives the round trip instead of turning into '?'.
QString ToQString(std::string_view gbk);
Text FromQString(const QString& text);

// The bytes of the first `characters` characters of `gbk`, all of it when it has no more: the
// beginning of a long text converts without the rest.
std::size_t CharactersPrefix(std::string_view gbk, std::size_t characters);

std::string GbkToUtf8(std::string_view gbk);
Text Utf8ToGbk(std::string_view utf8);

// A GBK text written as a C++ UTF-8 literal; for the program's own fixed texts.
inline Text Gbk(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

}  // namespace yjx
