// Starts the way the program does, then prints what it found and ends: the folder it runs in and
// the history rows it listed, and the service the status bar credits. Any message box is printed
// instead of shown.
#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QTimer>
#include <cstdio>

#include "app/startup.h"
#include "support/scripted_dialogs.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    yjx::test::ScriptedDialogs dialogs;
    return yjx::RunProcess(argc, argv, &dialogs, [&](yjx::MainWindow& window) {
        std::printf("cwd=%s\n", QDir::currentPath().toUtf8().constData());
        for (const auto& message : dialogs.Messages()) std::printf("message=%s\n", message.c_str());
        std::printf("companies=%d\n", window.queryPage->companySelector->count());
        std::printf("rtl=%d title=%s style=%s\n", QGuiApplication::isRightToLeft() ? 1 : 0,
                    window.windowTitle().toUtf8().constData(),
                    QApplication::style()->name().toUtf8().constData());
        std::printf("panel=%s\n", window.creditPanel->text().toUtf8().constData());
        for (int row = 0; row < window.historyPage->historyList->RowCount(); ++row) {
            std::printf("row=%s %s\n",
                        window.historyPage->historyList->model()
                            ->index(row, 0)
                            .data()
                            .toString()
                            .toUtf8()
                            .constData(),
                        window.historyPage->historyList->model()
                            ->index(row, 2)
                            .data()
                            .toString()
                            .toUtf8()
                            .constData());
        }
        std::fflush(stdout);
        QTimer::singleShot(0, &window, &QWidget::close);
    });
}
