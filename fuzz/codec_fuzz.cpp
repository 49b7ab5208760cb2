// Any bytes, read as GB18030 and as UTF-8: a text the codec reads without a replacement character
// converts back to exactly the same bytes, and a text that had one converts back stably after one
// round. A byte order mark is a character like any other.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/codec.h"

namespace {

bool HasReplacement(const QString& text) {
    return text.contains(QChar(QChar::ReplacementCharacter));
}

void GbkRoundTrip(std::string_view bytes) {
    const QString text = yjx::ToQString(bytes);
    const yjx::Text back = yjx::FromQString(text);
    if (!HasReplacement(text) && back != bytes) std::abort();
    // What one round made of invalid bytes is a valid text from then on.
    const QString again = yjx::ToQString(back);
    if (again != text || yjx::FromQString(again) != back) std::abort();
    // Through UTF-8, as the history file stores texts.
    if (yjx::Utf8ToGbk(yjx::GbkToUtf8(back)) != back) std::abort();
}

void Utf8RoundTrip(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (HasReplacement(text)) return;  // not UTF-8, or a replacement character typed on purpose
    // QString::fromUtf8 drops a leading byte order mark; the codec must not.
    if (yjx::GbkToUtf8(yjx::Utf8ToGbk(utf8)) != utf8) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GbkRoundTrip(bytes);
    Utf8RoundTrip(bytes);
    return 0;
}
