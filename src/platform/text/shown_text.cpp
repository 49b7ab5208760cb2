#include "platform/text/shown_text.h"

#include <algorithm>
#include <optional>

namespace yjx {
namespace {

// The text's characters but its format characters, until more than `limit` units are kept: a
// megabyte text to be shortened is read no further than its start. A lone surrogate is kept.
// Nothing when there was no format character to drop: the caller keeps the text it has.
std::optional<QString> Kept(QStringView text, qsizetype limit) {
    QString kept;
    qsizetype stretch = 0;  // where the characters not yet copied start
    qsizetype at = 0;
    for (qsizetype units = 1; at < text.size() && kept.size() + (at - stretch) <= limit; at += units) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        units = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (QChar::category(c) != QChar::Other_Format) continue;
        kept += text.sliced(stretch, at - stretch);
        stretch = at + units;
    }
    if (stretch == 0) return std::nullopt;
    kept += text.sliced(stretch, at - stretch);
    return kept;
}

}  // namespace

QString WithoutFormatCharacters(const QString& text) {
    // The text itself, shared, when there is nothing to drop: an answer's steps are not copied.
    return Kept(text, text.size()).value_or(text);
}

QString ShownText(QStringView text) {
    const std::optional<QString> dropped = Kept(text, kShownCharacters);
    const QStringView kept = dropped ? QStringView(*dropped) : text;
    if (kept.size() <= kShownCharacters) return kept.toString();
    // A surrogate pair is not cut in two.
    qsizetype cut = kShownCharacters;
    if (kept[cut - 1].isHighSurrogate()) --cut;
    return kept.first(cut).toString() + QChar(0x2026);
}

}  // namespace yjx
