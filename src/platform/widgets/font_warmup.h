// Reading the system's font configuration takes a few milliseconds before the first text can be
// measured; a helper thread does it while the window system connection is being set up, and finds
// the font the system would draw Chinese text with.
#pragma once

#include <QApplication>
#include <string>
#include <thread>

namespace yjx {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Makes the system's Chinese sans-serif font the application's font. Every text the program
    // shows is Chinese: drawn in the default font, each one would first be looked up in a font
    // without Chinese characters and then sent through the system's list of fallbacks.
    void UseChineseFont(QApplication& app);

private:
    std::thread thread_;
    std::string family_;  // written by the thread
};

}  // namespace yjx
