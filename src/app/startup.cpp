#include "app/startup.h"

#include <QApplication>
#include <QDir>

#include "app/main_window.h"
#include "platform/controls.h"

namespace yjx {

void PrepareApplication(QApplication& app) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    InstallChineseTranslations(app);
}

int RunProgram(QApplication& app, Dialogs& dialogs, const std::function<void(MainWindow&)>& shown) {
    // The courier table lives in the window and is released with it, after the loop has ended.
    MainWindow window(dialogs);
    window.OnCreated();
    window.show();
    if (shown) shown(window);
    return app.exec() == 0 ? 0 : 1;
}

}  // namespace yjx
