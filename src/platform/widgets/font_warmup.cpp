#include "platform/widgets/font_warmup.h"

#include <QFont>

#ifdef YJX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace yjx {

#ifdef YJX_HAVE_FONTCONFIG
namespace {

std::string ChineseSansFamily() {
    std::string family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (!pattern) return family;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* name = nullptr;
    FcLangSet* languages = nullptr;
    // Only a font that really holds Chinese: with none installed the default stays.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("zh-cn")) == FcLangEqual)
        family = reinterpret_cast<const char*>(name);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

}  // namespace
#endif

// fontconfig keeps one process-wide configuration and builds it thread-safely, so Qt later finds
// it ready instead of parsing the configuration files on the main thread.
FontWarmUp::FontWarmUp() {
#ifdef YJX_HAVE_FONTCONFIG
    thread_ = std::thread([this] {
        FcInit();
        family_ = ChineseSansFamily();
    });
#endif
}

FontWarmUp::~FontWarmUp() {
    if (thread_.joinable()) thread_.join();
}

void FontWarmUp::UseChineseFont(QApplication& app) {
    if (thread_.joinable()) thread_.join();
    if (family_.empty()) return;
    QFont font = QApplication::font();
    font.setFamilies({QString::fromStdString(family_)});
    app.setFont(font);
}

}  // namespace yjx
