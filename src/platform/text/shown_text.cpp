#include "platform/text/shown_text.h"

#include <algorithm>

namespace yjx {
namespace {

// The text's characters but its format characters, until more than `limit` units are kept: a
// megabyte text to be shortened is read no further than its start. A lone surrogate is kept.
QString Kept(QStringView text, qsizetype limit) {
    QString kept;
    kept.reserve(std::min(text.size(), limit + 2));
    for (qsizetype at = 0, units = 1; at < text.size() && kept.size() <= limit; at += units) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        units = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (QChar::category(c) != QChar::Other_Format) kept += text.sliced(at, units);
    }
    return kept;
}

}  // namespace

QString WithoutFormatCharacters(QStringView text) {
    return Kept(text, text.size());
}

QString ShownText(QStringView text) {
    const QString kept = Kept(text, kShownCharacters);
    if (kept.size() <= kShownCharacters) return kept;
    // A surrogate pair is not cut in two.
    qsizetype cut = kShownCharacters;
    if (kept[cut - 1].isHighSurrogate()) --cut;
    return QStringView(kept).first(cut).toString() + QChar(0x2026);
}

}  // namespace yjx
