#include "platform/store/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/text/codec.h"

namespace yjx {
namespace {

FatalHandler& Handler() {
    static FatalHandler handler;
    return handler;
}

}  // namespace

FatalHandler SetFatalHandler(FatalHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

void Fatal(const Text& message) {
    if (Handler()) Handler()(message);
    const std::string utf8 = GbkToUtf8(message);
    std::fprintf(stderr, "youjixing: %s\n", utf8.c_str());
    std::fflush(stderr);
    // Every change already reached the file when it was made, so there is nothing to flush;
    // skipping destructors keeps half-torn-down widgets from running anything.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace yjx
