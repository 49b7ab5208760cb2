#include "platform/ui/font_warmup.h"

#ifdef YJX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace yjx {

// fontconfig keeps one process-wide configuration and builds it thread-safely, so Qt later finds
// it ready instead of parsing the configuration files on the main thread.
FontWarmUp::FontWarmUp() {
#ifdef YJX_HAVE_FONTCONFIG
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace yjx
