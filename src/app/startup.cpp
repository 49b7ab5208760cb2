#include "app/startup.h"

#include <QApplication>
#include <QDir>

#include "app/main_window.h"
#include "platform/store/fatal.h"
#include "platform/ui/controls.h"
#include "platform/ui/font_warmup.h"

namespace yjx {

void PrepareApplication(QApplication& app) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    InstallChineseTranslations(app);
}

int RunProgram(QApplication& app, Dialogs& dialogs, const std::function<void(MainWindow&)>& shown,
               TrackingSettings tracking) {
    // The courier table lives in the window and is released with it, after the loop has ended.
    MainWindow window(dialogs, std::move(tracking));
    window.OnCreated();
    window.show();
    if (shown) shown(window);
    return app.exec() == 0 ? 0 : 1;
}

int RunProcess(int argc, char* argv[], Dialogs* dialogs, const std::function<void(MainWindow&)>& shown) {
    FontWarmUp fonts;
    QApplication app(argc, argv);
    PrepareApplication(app);
    QtDialogs qtDialogs;
    Dialogs& shownWith = dialogs ? *dialogs : qtDialogs;
    // A history the program cannot read on is reported in a message box before the program ends.
    SetFatalHandler([&shownWith](const Text& message) { shownWith.MessageBox(message, MessageKind::Error); });
    return RunProgram(app, shownWith, shown);
}

}  // namespace yjx
