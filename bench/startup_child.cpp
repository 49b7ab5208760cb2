// One start of the program for the start-up benchmark, exactly as the program starts, reporting
// when its window has first been painted.
#include "app/startup.h"
#include "bench/first_paint.h"
#include "platform/widgets/dialogs.h"
#include "ui/main_window.h"

namespace {

// Nothing is shown: a start that would ask the user something is a broken benchmark set-up.
class NoDialogs final : public yjx::Dialogs {
public:
    yjx::Answer MessageBox(const QString&, yjx::MessageKind) override {
        std::fprintf(stderr, "unexpected message box during start-up\n");
        std::_Exit(3);
    }
    bool InputBox(const QString&, const QString&, const QString&, QString&) override { return false; }
};

}  // namespace

int main(int argc, char* argv[]) {
    yjx::bench::FirstPaint firstPaint;
    NoDialogs dialogs;
    return yjx::RunProcess(argc, argv, &dialogs,
                           [&](yjx::MainWindow& window) { window.installEventFilter(&firstPaint); });
}
