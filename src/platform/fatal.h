// The one way out for data the program cannot go on with (a history field of the wrong type).
#pragma once

#include <functional>

#include "platform/text.h"

namespace yjx {

using FatalHandler = std::function<void(const Text& message)>;

// The default shows the message and ends the process. Tests install one that throws.
// Returns the handler that was in place.
FatalHandler SetFatalHandler(FatalHandler handler);

// Never returns: a handler that does return is followed by an abort.
[[noreturn]] void Fatal(const Text& message);

}  // namespace yjx
