#include "platform/text/shown_text.h"

#include <algorithm>
#include <optional>

namespace yjx {
namespace {

bool IsFormat(char32_t c) {
    return QChar::category(c) == QChar::Other_Format;
}

// The text's characters but those `drop` names, until more than `limit` units are kept: a
// megabyte text to be shortened is read no further than its start. A lone surrogate is kept.
// Nothing when there was no character to drop: the caller keeps the text it has.
std::optional<QString> Kept(QStringView text, qsizetype limit, bool (*drop)(char32_t)) {
    QString kept;
    qsizetype stretch = 0;  // where the characters not yet copied start
    qsizetype at = 0;
    for (qsizetype units = 1; at < text.size() && kept.size() + (at - stretch) <= limit; at += units) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        units = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (!drop(c)) continue;
        kept += text.sliced(stretch, at - stretch);
        stretch = at + units;
    }
    if (stretch == 0) return std::nullopt;
    kept += text.sliced(stretch, at - stretch);
    return kept;
}

}  // namespace

QString WithoutCharacters(const QString& text, bool (*drop)(char32_t)) {
    // The text itself, shared, when there is nothing to drop: an answer's steps are not copied.
    return Kept(text, text.size(), drop).value_or(text);
}

QString WithoutFormatCharacters(const QString& text) {
    return WithoutCharacters(text, IsFormat);
}

QString ShownText(QStringView text) {
    const std::optional<QString> dropped = Kept(text, kShownCharacters, IsFormat);
    const QStringView kept = dropped ? QStringView(*dropped) : text;
    if (kept.size() <= kShownCharacters) return kept.toString();
    // A surrogate pair is not cut in two.
    qsizetype cut = kShownCharacters;
    if (kept[cut - 1].isHighSurrogate()) --cut;
    return kept.first(cut).toString() + QChar(0x2026);
}

}  // namespace yjx
