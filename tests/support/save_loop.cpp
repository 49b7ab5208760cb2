// Saves one new number after another through the window, as a user answering Yes each time would,
// and prints each number once its success message is up: the moment a save counts as done.
#include <QApplication>
#include <cstdio>

#include "app/main_window.h"
#include "platform/codec.h"

namespace {

class AlwaysYes final : public yjx::Dialogs {
public:
    int MessageBox(const yjx::Text& text, int flags) override {
        if (flags == yjx::kInfoFlags) {
            std::printf("acknowledged %s\n", yjx::GbkToUtf8(text).c_str());
            std::fflush(stdout);
        } else if (flags == yjx::kErrorFlags) {
            std::printf("error %s\n", yjx::GbkToUtf8(text).c_str());
            std::fflush(stdout);
        }
        return yjx::kAnswerYes;
    }
    bool InputBox(const yjx::Text&, const yjx::Text&, const yjx::Text&, yjx::Text& value, int) override {
        value = "r";
        return true;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AlwaysYes dialogs;
    yjx::MainWindow window(dialogs, {"127.0.0.1:9", "", {}});
    window.OnCreated();
    const int ems = window.组合框1->count() - 1;
    const long first = argc > 1 ? std::atol(argv[1]) : 1;
    for (long i = first; i < first + 100000; ++i) {
        window.OfferToSaveQuery(ems, "N" + std::to_string(i));
    }
    return 0;
}
