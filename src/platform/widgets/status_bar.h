// A status bar whose panels stand exactly where they are told: QStatusBar's own layout would add its
// margins and spacing around them.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <vector>

namespace yjx {

class StatusBar final : public QStatusBar {
public:
    explicit StatusBar(QWidget* parent);

    // A sunken panel from `left` pixels to the next panel's left edge, or to the bar's right end for
    // the last one; panels are added from left to right.
    QLabel* AddPanel(const char* name, const QString& text, int left);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlacePanels();

    struct Panel {
        QLabel* label;
        int left;
    };
    std::vector<Panel> panels_;
};

}  // namespace yjx
