#include <QApplication>

#include "app/startup.h"
#include "platform/dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    yjx::PrepareApplication(app);
    yjx::QtDialogs dialogs;
    return yjx::RunProgram(app, dialogs);
}
