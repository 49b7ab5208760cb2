// Reading the system's font configuration takes a few milliseconds before the first text can be
// measured; a helper thread does it while the window system connection is being set up.
#pragma once

#include <thread>

namespace yjx {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace yjx
