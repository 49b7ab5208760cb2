// The one way out for data the program cannot go on with (a history field of the wrong type).
#pragma once

#include <functional>

#include "platform/text/text.h"

namespace yjx {

using FatalHandler = std::function<void(const Text& message)>;

// Installs how a fatal error is shown: the program shows a message box, tests throw. Returns the
// handler that was in place.
FatalHandler SetFatalHandler(FatalHandler handler);

// Shows the message through the handler, writes it to the standard error stream and ends the process.
[[noreturn]] void Fatal(const Text& message);

}  // namespace yjx
