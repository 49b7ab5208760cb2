// A report-style list view: column headings, whole-row selection, grid lines. Rows live in a plain
// table of GBK cells, so a list of 100,000 rows costs memory for its texts only, and a row is turned
// into widget text only while it is on screen.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

#include "platform/text.h"

namespace yjx {

struct ColumnDef {
    const char* heading;  // UTF-8
    int width;
};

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

    // Between these the view hears of one reset instead of every single change.
    void BeginBatch();
    bool EndBatch();  // true when the outermost batch ended
    bool InBatch() const { return batchDepth_ > 0; }

private:
    std::vector<ColumnDef> columns_;
    std::vector<Text> cells_;  // row-major
    int rows_ = 0;
    int batchDepth_ = 0;
};

class ReportList final : public QTableView {
    Q_OBJECT
public:
    ReportList(std::vector<ColumnDef> columns, QWidget* parent);

    int AppendRow();
    void SetCellText(int row, int column, const Text& text);
    Text CellText(int row, int column) const;
    void DeleteRow(int row);
    void DeleteAllRows();
    void EnsureVisible(int row);
    int RowCount() const;

    int SelectedRow() const;  // -1 when none
    void SetSelectedRow(int row);

    // Many changes in a row: the view is told once, when the outermost batch ends.
    class Batch {
    public:
        explicit Batch(ReportList& list);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ReportList& list_;
    };

signals:
    void doubleClicked();  // anywhere in the list
    void rightClicked();   // a right mouse click anywhere in the list

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportModel* model_;
    int pendingVisibleRow_ = -1;
};

}  // namespace yjx
