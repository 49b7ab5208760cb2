#include "platform/ui/report_list.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/text/codec.h"
#include "platform/ui/shown_text.h"

namespace yjx {

ReportModel::ReportModel(std::vector<ColumnDef> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A cell can hold megabytes; a repaint must neither copy nor convert all of it.
        const QString shown = ShownText(Cell(index.row(), index.column()));
        // A tooltip takes text that looks like markup for markup.
        if (role == Qt::ToolTipRole && Qt::mightBeRichText(shown))
            return Qt::convertFromPlainText(shown, Qt::WhiteSpaceNoWrap);
        return shown;
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(columns_[static_cast<std::size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

std::string_view ReportModel::Cell(int row, int column) const {
    if (!source_ || row < 0 || row >= count_ || column < 0 || column >= static_cast<int>(columns_.size()))
        return {};
    return source_(row, column);
}

void ReportModel::ShowRows(int count, CellSource source, bool toViews) {
    beginResetModel();
    CellSource shown = std::exchange(source_, std::move(source));
    count_ = source_ ? std::max(count, 0) : 0;
    rows_ = toViews ? count_ : 0;
    endResetModel();
    // What the rows showed until now can be megabytes: it is let go on the next turn of the event
    // loop, not while the new rows are being put up.
    if (shown) QTimer::singleShot(0, this, [shown = std::move(shown)] {});
}

void ReportModel::Publish() {
    if (rows_ == count_) return;
    beginResetModel();
    rows_ = count_;
    endResetModel();
}

ReportList::ReportList(std::vector<ColumnDef> columns, QWidget* parent)
    : QTableView(parent), model_(new ReportModel(columns, this)) {
    setModel(model_);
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
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header->resizeSection(static_cast<int>(i), columns[i].width);
    }
    // Rows of one fixed height keep a long list cheap: nothing is measured per row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

Text ReportList::CellText(int row, int column) const {
    return Text(model_->Cell(row, column));
}
void ReportList::DeleteAllRows() {
    model_->ShowRows(0, nullptr, true);
}
void ReportList::ShowRows(int count, CellSource source) {
    // A view lays out a table of every row it is given (Qt keeps a few bytes per row), which for a
    // million rows is milliseconds and megabytes: a hidden list gets its rows when it is first shown.
    model_->ShowRows(count, std::move(source), isVisible());
}
int ReportList::RowCount() const {
    return model_->Count();
}

void ReportList::showEvent(QShowEvent* event) {
    model_->Publish();
    QTableView::showEvent(event);
}

void ReportList::EnsureVisible(int row) {
    if (row < 0 || row >= RowCount()) return;
    model_->Publish();
    // Rows just added are laid out lazily; the scroll range must know them before scrolling.
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
}

int ReportList::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ReportList::SetSelectedRow(int row) {
    if (row < 0 || row >= RowCount()) {
        clearSelection();
        return;
    }
    model_->Publish();
    selectRow(row);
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
