#include "platform/widgets/report_list.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>

namespace yjx {

ReportList::ReportList(QAbstractItemModel* model, std::initializer_list<int> columnWidths, QWidget* parent)
    : QTableView(parent) {
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setTabKeyNavigation(false);  // Tab leaves the list, as in any other control
    setSortingEnabled(false);
    setWordWrap(false);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int column = 0;
    for (const int width : columnWidths) header->resizeSection(column++, width);
    // Rows of one fixed height keep a long list cheap: nothing is measured per row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

int ReportList::RowCount() const {
    return model()->rowCount();
}

void ReportList::ScrollToLast() {
    if (RowCount() == 0) return;
    // Rows just added are laid out lazily; the scroll range must know them before scrolling.
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(model()->index(RowCount() - 1, 0), QAbstractItemView::EnsureVisible);
}

int ReportList::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

bool ReportList::viewportEvent(QEvent* event) {
    // A cell's tooltip is its whole shown text, then what the model says of its row; one that looks
    // like markup is shown as typed.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex cell = indexAt(help->pos());
        QString text = model()->data(cell, Qt::DisplayRole).toString();
        if (const QString more = model()->data(cell, Qt::ToolTipRole).toString(); !more.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + more;
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap),
                               viewport(), visualRect(indexAt(help->pos())));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) emit rightClicked();
}

}  // namespace yjx
