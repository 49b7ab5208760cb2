#include "app/startup.h"

#include <QApplication>
#include <QDir>

#include "app/main_window.h"
#include "platform/controls.h"
#include "platform/font_warmup.h"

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
    return RunProgram(app, dialogs ? *dialogs : qtDialogs, shown);
}

}  // namespace yjx
