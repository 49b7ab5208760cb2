// How the window's controls get the names, places and looks the window description gives them.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QRect>
#include <QString>

#include "platform/widgets/tab_control.h"

namespace yjx {

template <typename W>
W* Named(W* widget, const char* name, QRect place) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

// Named and put on a page of `tabs`, at a place measured from the tab control's top-left corner.
template <typename W>
W* NamedOnPage(W* widget, const char* name, TabControl& tabs, QRect place) {
    widget->setObjectName(QString::fromUtf8(name));
    tabs.PlaceOnPage(widget, place);
    return widget;
}

// A transparent, left-aligned, vertically centred single-line label in black.
QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent, QRect place);

void BlackOnWhite(QWidget* widget);

// A selection drawn in the colours of plain text while the control lacks the focus.
void HideSelectionWithoutFocus(QWidget* widget);

// A drop-down list that opens as a list below its field, `visibleEntries` tall, with entries one
// pixel taller than the style's own.
void MakeDropDownList(QComboBox* list, int visibleEntries);

}  // namespace yjx
