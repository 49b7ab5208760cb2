// Tests of the libraries below the window: an event loop for the HTTP wait, and no widgets at all.
#include <QCoreApplication>

#include "support/test_main.h"

int main(int argc, char* argv[]) {
    yjx::test::Utf8Arguments arguments(argc, argv);
    testing::InitGoogleTest(&arguments.argc(), arguments.argv());
    QCoreApplication app(arguments.argc(), arguments.argv());
    return yjx::test::RunAllTests();
}
