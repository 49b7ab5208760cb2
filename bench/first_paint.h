// For the start-up benchmark's children: reports the moment a window has first been painted, which
// is when a user sees it, with the peak memory so far, and ends the process there.
#pragma once

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
// windows.h renames MessageBox, which the program's dialogs declare.
#undef MessageBox
#else
#include <sys/resource.h>
#endif

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace yjx::bench {

// The time is the monotonic clock in nanoseconds, the memory the peak resident set in KiB.
[[noreturn]] inline void ReportShown() {
#ifdef _WIN32
    LARGE_INTEGER ticks{}, frequency{};
    QueryPerformanceCounter(&ticks);
    QueryPerformanceFrequency(&frequency);
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("shown %lld %ld\n",
                static_cast<long long>(static_cast<double>(ticks.QuadPart) * 1e9 /
                                       static_cast<double>(frequency.QuadPart)),
                static_cast<long>(memory.PeakWorkingSetSize / 1024));
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("shown %lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                usage.ru_maxrss);
#endif
    std::fflush(stdout);
    std::_Exit(0);  // the start is what is measured, not the tear-down
}

// Reports once the first paint of the watched window has been flushed.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] { ReportShown(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace yjx::bench
