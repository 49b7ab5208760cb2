// A tab control whose pages' controls are placed in the tab control's own coordinates, as the window
// description gives them, wherever the style puts the page area.
#pragma once

#include <QPointer>
#include <QRect>
#include <QTabWidget>
#include <vector>

class QStackedWidget;

namespace yjx {

class TabControl final : public QTabWidget {
public:
    explicit TabControl(QWidget* parent);

    // Puts `control`, a child of one of the pages, at `place` measured from the tab control's
    // top-left corner, and keeps it there whenever the tab control lays its pages out anew.
    void PlaceOnPage(QWidget* control, QRect place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the page that holds `control` has its top-left corner in the tab control.
    QPoint PageOrigin(const QWidget* control) const;
    void PlaceAll();

    struct Placed {
        QPointer<QWidget> control;
        QRect place;
    };
    QStackedWidget* pages_;
    std::vector<Placed> placed_;
};

}  // namespace yjx
