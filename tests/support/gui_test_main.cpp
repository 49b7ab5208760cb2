// Window tests need one QApplication for the whole run, with the program's Chinese texts.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/controls.h"

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    yjx::InstallChineseTranslations(app);
    return RUN_ALL_TESTS();
}
