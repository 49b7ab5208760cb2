// Window tests need one QApplication for the whole run, with the program's Chinese texts.
#include <QApplication>

#include "platform/widgets/controls.h"
#include "support/test_main.h"

int main(int argc, char* argv[]) {
    yjx::test::Utf8Arguments arguments(argc, argv);
    testing::InitGoogleTest(&arguments.argc(), arguments.argv());
    // Listing the tests at build time happens without CTest's environment; the window tests always
    // run on the offscreen platform, never on whatever display happens to be around.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(arguments.argc(), arguments.argv());
    yjx::InstallChineseTranslations(app);
    return yjx::test::RunAllTests();
}
