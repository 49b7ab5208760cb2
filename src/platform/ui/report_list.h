// A report-style list view: column headings, whole-row selection, grid lines. Rows live in a plain
// table of GBK cells, so a list of 100,000 rows costs memory for its texts only, and a row is turned
// into widget text only while it is on screen.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace yjx {

struct ColumnDef {
    const char* heading;  // UTF-8
    int width;
};

// Reads one cell of a row that the list shows without storing it.
using CellSource = std::function<Text(int row, int column)>;

class ReportModel final : public QAbstractTableModel {
public:
    explicit ReportModel(std::vector<ColumnDef> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int AppendRow();
    void SetCell(int row, int column, const Text& text);
    Text Cell(int row, int column) const;
    void RemoveRow(int row);
    void RemoveAllRows();
    void ShowRows(int count, CellSource source);

    // Between these the view hears of one reset instead of every single change.
    void BeginBulkChange();
    bool EndBulkChange();  // true when the outermost one ended
    bool InBulkChange() const { return bulkDepth_ > 0; }

private:
    // A cell the list stores itself, read in place; empty for rows read from a source.
    std::string_view StoredCell(int row, int column) const;

    std::vector<ColumnDef> columns_;
    std::vector<Text> cells_;  // row-major, for rows the list stores itself
    int rows_ = 0;
    CellSource source_;  // when set, rows are read from it instead
    int bulkDepth_ = 0;
};

class ReportList final : public QTableView {
    Q_OBJECT
public:
    ReportList(std::vector<ColumnDef> columns, QWidget* parent);

    int AppendRow();
    void SetCellText(int row, int column, const Text& text);
    Text CellText(int row, int column) const;
    // Rows the list stores itself; rows read from a source change only as a whole (ShowRows).
    void DeleteRow(int row);
    void DeleteAllRows();
    // Shows `count` rows whose cells are read from `source` only when needed (on screen, or asked
    // for by CellText), so that a long list costs neither time nor memory up front.
    void ShowRows(int count, CellSource source);
    void EnsureVisible(int row);
    int RowCount() const;

    int SelectedRow() const;  // -1 when none
    void SetSelectedRow(int row);

    // Many changes in a row: the view is told once, when the outermost one ends.
    class BulkChange {
    public:
        explicit BulkChange(ReportList& list);
        ~BulkChange();
        BulkChange(const BulkChange&) = delete;
        BulkChange& operator=(const BulkChange&) = delete;

    private:
        ReportList& list_;
    };

signals:
    void doubleClickedAnywhere();  // a left double-click anywhere in the list
    void rightClicked();           // a right mouse click anywhere in the list

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportModel* model_;
    int pendingVisibleRow_ = -1;
};

}  // namespace yjx
