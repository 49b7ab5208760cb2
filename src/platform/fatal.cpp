#include "platform/fatal.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/codec.h"
#include "platform/dialogs.h"

namespace yjx {
namespace {

void ReportAndExit(const Text& message) {
    const std::string utf8 = GbkToUtf8(message);
    std::fprintf(stderr, "youjixing: %s\n", utf8.c_str());
    std::fflush(stderr);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QtDialogs().MessageBox(message, kErrorFlags);
    }
    // Every change already reached the file when it was made, so there is nothing to flush;
    // skipping destructors keeps half-torn-down widgets from running anything.
    std::_Exit(EXIT_FAILURE);
}

FatalHandler& Handler() {
    static FatalHandler handler = ReportAndExit;
    return handler;
}

}  // namespace

FatalHandler SetFatalHandler(FatalHandler handler) {
    return std::exchange(Handler(), handler ? std::move(handler) : FatalHandler(ReportAndExit));
}

void Fatal(const Text& message) {
    Handler()(message);
    std::abort();
}

}  // namespace yjx
