// Fatal errors thrown instead of ending the process, so that a test can see them happen.
#pragma once

#include <string>

#include "platform/store/fatal.h"
#include "platform/text/codec.h"

namespace yjx::test {

struct FatalError {
    std::string message;  // UTF-8
};

// While it lives, a fatal error throws FatalError.
class FatalThrows {
public:
    FatalThrows() : previous_(SetFatalHandler([](const Text& m) { throw FatalError{GbkToUtf8(m)}; })) {}
    ~FatalThrows() { SetFatalHandler(previous_); }
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

private:
    FatalHandler previous_;
};

}  // namespace yjx::test
