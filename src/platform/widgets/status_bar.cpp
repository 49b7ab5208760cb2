/*
 * Sets panels at fixed pixel offsets across a status bar, each reaching the next one's left edge;
 * every resize places them anew so the last still reaches the right end.
 */
#include "platform/widgets/status_bar.h"

#include <QResizeEvent>

namespace yjx {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

QLabel* StatusBar::AddPanel(const char* name, const QString& text, int left) {
    // A plain child, not an item of QStatusBar's layout.
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromUtf8(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_.push_back({label, left});
    PlacePanels();
    label->show();
    return label;
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    PlacePanels();
}

void StatusBar::PlacePanels() {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // Panels at 0 and 200 on a 500-pixel bar get widths 200 and 300.
        const int right = i + 1 < panels_.size() ? panels_[i + 1].left : width();
        panels_[i].label->setGeometry(panels_[i].left, 0, right - panels_[i].left, height());
    }
}

}  // namespace yjx
