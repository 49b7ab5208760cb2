#include "platform/widgets/tab_control.h"

#include <QEvent>
#include <QStackedWidget>

namespace yjx {

TabControl::TabControl(QWidget* parent) : QTabWidget(parent), pages_(findChild<QStackedWidget*>()) {
    // Qt lays the page area out when the tab control is first shown and again on a change of style,
    // font or tabs; each time the page area moves, the controls follow.
    if (pages_) pages_->installEventFilter(this);
}

void TabControl::PlaceOnPage(QWidget* control, QRect place) {
    placed_.push_back({control, place});
    control->setGeometry(place.translated(-PageOrigin(control)));
}

bool TabControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_ && event->type() == QEvent::Move) PlaceAll();
    return QTabWidget::eventFilter(watched, event);
}

QPoint TabControl::PageOrigin(const QWidget* control) const {
    return control->parentWidget()->mapTo(this, QPoint(0, 0));
}

void TabControl::PlaceAll() {
    for (const Placed& p : placed_) {
        if (p.control) p.control->setGeometry(p.place.translated(-PageOrigin(p.control)));
    }
}

}  // namespace yjx
