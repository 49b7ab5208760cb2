#include "platform/text/shown_text.h"

namespace yjx {

QString ShownText(QStringView text) {
    if (text.size() <= kShownCharacters) return text.toString();
    // A surrogate pair is not cut in two.
    qsizetype cut = kShownCharacters;
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.first(cut).toString() + QChar(0x2026);
}

}  // namespace yjx
