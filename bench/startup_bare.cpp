// The baseline of the start-up benchmark: a bare Qt program, linked with Qt alone, showing an empty
// window the same way the program shows its own. Given a text, the window shows it in a label: the
// least that any window showing a word of Chinese has to do.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "bench/first_paint.h"

int main(int argc, char* argv[]) {
    yjx::bench::FirstPaint firstPaint;
    QApplication app(argc, argv);
    QWidget window;
    if (argc > 1) (new QLabel(QString::fromUtf8(argv[1]), &window))->move(8, 8);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
