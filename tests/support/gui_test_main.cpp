// Window tests need one QApplication for the whole run, with the program's Chinese texts.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/controls.h"

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time happens without CTest's environment; the window tests always
    // run on the offscreen platform, never on whatever display happens to be around.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    yjx::InstallChineseTranslations(app);
    return RUN_ALL_TESTS();
}
