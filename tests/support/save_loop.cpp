// Saves one new number after another through the window, as a user answering Yes each time would,
// and prints each number once its success message is up: the moment a save counts as done.
#include <QApplication>
#include <cstdio>

#include "app/main_window.h"
#include "platform/text/codec.h"

namespace {

class AlwaysYes final : public yjx::Dialogs {
public:
    yjx::Answer MessageBox(const yjx::Text& text, yjx::MessageKind kind) override {
        if (kind == yjx::MessageKind::Info) {
            std::printf("acknowledged %s\n", yjx::GbkToUtf8(text).c_str());
            std::fflush(stdout);
        } else if (kind == yjx::MessageKind::Error) {
            std::printf("error %s\n", yjx::GbkToUtf8(text).c_str());
            std::fflush(stdout);
        }
        return yjx::Answer::Yes;
    }
    bool InputBox(const yjx::Text&, const yjx::Text&, const yjx::Text&, yjx::Text& value,
                  yjx::InputMode) override {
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
    const long first = argc > 1 ? std::atol(argv[1]) : 1;
    for (long i = first; i < first + 100000; ++i) {
        window.History().OfferToSaveQuery({yjx::Gbk("EMS快递"), "ems", "N" + std::to_string(i)});
    }
    return 0;
}
