#include "platform/ui/shown_text.h"

#include "platform/text/codec.h"

namespace yjx {

QString ShownText(std::string_view gbk) {
    const std::size_t shown = CharactersPrefix(gbk, kShownCharacters);
    if (shown == gbk.size()) return ToQString(gbk);
    return ToQString(gbk.substr(0, shown)) + QChar(0x2026);
}

}  // namespace yjx
