#include "platform/widgets/widget_setup.h"

#include <QAbstractItemDelegate>
#include <QPalette>
#include <QProxyStyle>

namespace yjx {
namespace {

// Drop-down lists that open as lists, below their field, showing as many entries as they are told.
class ListPopupStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The combo's own entries, drawn as the style draws them, one pixel taller.
class TallerEntries final : public QAbstractItemDelegate {
public:
    TallerEntries(QAbstractItemDelegate* entries, QObject* parent)
        : QAbstractItemDelegate(parent), entries_(entries) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        entries_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return entries_->sizeHint(option, index) + QSize(0, 1);
    }

private:
    QAbstractItemDelegate* entries_;
};

}  // namespace

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent, QRect place) {
    auto* label = Named(new QLabel(text, parent), name, place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

void BlackOnWhite(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    widget->setPalette(p);
}

void HideSelectionWithoutFocus(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    widget->setPalette(p);
}

void MakeDropDownList(QComboBox* list, int visibleEntries) {
    list->setEditable(false);
    list->setInsertPolicy(QComboBox::NoInsert);
    // A list of its own height rather than a menu over the whole screen. The style lives as long
    // as the list that uses it.
    auto* listPopup = new ListPopupStyle;
    listPopup->setParent(list);
    list->setStyle(listPopup);
    list->setMaxVisibleItems(visibleEntries);
    list->setItemDelegate(new TallerEntries(list->itemDelegate(), list));
}

}  // namespace yjx
