// Any bytes, read as GBK and as UTF-8: a text the codec reads without a replacement character
// converts back to exactly the same bytes, and a text that had one converts back stably after one
// round. A byte order mark is a character like any other.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/text/gbk.h"

namespace {

bool HasReplacement(const QString& text) {
    return text.contains(QChar(QChar::ReplacementCharacter));
}

void GbkRoundTrip(QByteArrayView bytes) {
    const QString text = yjx::gbk::Decode(bytes);
    const QByteArray back = yjx::gbk::Encode(text);
    if (!HasReplacement(text) && back != bytes) std::abort();
    // What one round made of invalid bytes is a valid text from then on.
    const QString again = yjx::gbk::Decode(back);
    if (again != text || yjx::gbk::Encode(again) != back) std::abort();
}

// A text the user typed or another tool stored (as UTF-8) goes out as GBK and reads back the same.
void TextRoundTrip(QByteArrayView utf8) {
    const QString text = QString::fromUtf8(utf8);
    if (HasReplacement(text)) return;  // not UTF-8, or a replacement character typed on purpose
    if (yjx::gbk::Decode(yjx::gbk::Encode(text)) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    GbkRoundTrip(bytes);
    TextRoundTrip(bytes);
    return 0;
}
