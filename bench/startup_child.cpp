// One start for the start-up benchmark: "app" starts like the program, "bare" shows an empty Qt
// window the same way. Prints the moment the window has been painted on screen for the first time
// and the peak memory so far, then ends.
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/dialogs.h"

namespace {

[[noreturn]] void ReportShown() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("shown %lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                usage.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(0);  // the start is what is measured, not the tear-down
}

// Nothing is shown: a start that would ask the user something is a broken benchmark set-up.
class NoDialogs final : public yjx::Dialogs {
public:
    int MessageBox(const yjx::Text&, int) override {
        std::fprintf(stderr, "unexpected message box during start-up\n");
        std::_Exit(3);
    }
    bool InputBox(const yjx::Text&, const yjx::Text&, const yjx::Text&, yjx::Text&, int) override {
        return false;
    }
};

// Reports once the first paint of the window has been flushed, which is when a user sees it.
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

}  // namespace

int main(int argc, char* argv[]) {
    FirstPaint firstPaint;
    if (argc > 1 && std::strcmp(argv[1], "bare") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.installEventFilter(&firstPaint);
        window.show();
        return app.exec();
    }
    NoDialogs dialogs;
    return yjx::RunProcess(argc, argv, &dialogs,
                           [&](yjx::MainWindow& window) { window.installEventFilter(&firstPaint); });
}
