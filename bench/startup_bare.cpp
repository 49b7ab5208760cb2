// The baseline of the start-up benchmark: a bare Qt program, linked with Qt alone, showing an empty
// window the same way the program shows its own.
#include <QApplication>
#include <QWidget>

#include "bench/first_paint.h"

int main(int argc, char* argv[]) {
    yjx::bench::FirstPaint firstPaint;
    QApplication app(argc, argv);
    QWidget window;
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
