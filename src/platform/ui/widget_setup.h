// How the window's controls get the names, places and looks the window description gives them.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QTabWidget>

namespace yjx {

template <typename W>
W* Named(W* widget, const char* name, QRect place) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

// A transparent, left-aligned, vertically centred single-line label in black.
QLabel* MakeLabel(const char* name, const char* text, QWidget* parent, QRect place);

void BlackOnWhite(QWidget* widget);

// A selection drawn in the colours of plain text while the control lacks the focus.
void HideSelectionWithoutFocus(QWidget* widget);

// A drop-down list that opens as a list below its field, `visibleEntries` tall, with entries one
// pixel taller than the style's own.
void MakeDropDownList(QComboBox* list, int visibleEntries);

// Where a page's top-left corner lies in its tab control: page controls are placed in the tab
// control's coordinates, and a page starts below the tabs.
QPoint PageOrigin(const QTabWidget& tabs);

}  // namespace yjx
