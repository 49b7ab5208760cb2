// A report-style list view: column headings, whole-row selection, grid lines. Its rows are read from
// where they live (an answer, the history file) while they are on screen, so a list of any length
// costs no memory of its own, and a cell is turned into widget text only while it is shown.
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

// One cell of a row that the list shows without storing it. The view need only hold until the next
// call: the list converts or copies what it shows at once.
using CellSource = std::function<std::string_view(int row, int column)>;

class ReportModel final : public QAbstractTableModel {
public:
    explicit ReportModel(std::vector<ColumnDef> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::string_view Cell(int row, int column) const;
    int Count() const { return count_; }
    // Views see the rows at once, or only once Publish is called.
    void ShowRows(int count, CellSource source, bool toViews);
    void Publish();

private:
    std::vector<ColumnDef> columns_;
    int count_ = 0;  // rows held
    int rows_ = 0;   // rows the views see
    CellSource source_;
};

class ReportList final : public QTableView {
    Q_OBJECT
public:
    ReportList(std::vector<ColumnDef> columns, QWidget* parent);

    Text CellText(int row, int column) const;
    void DeleteAllRows();
    // Shows `count` rows whose cells are read from `source` only when needed (on screen, or asked
    // for by CellText), so that a long list costs neither time nor memory of its own.
    void ShowRows(int count, CellSource source);
    void EnsureVisible(int row);
    int RowCount() const;

    int SelectedRow() const;  // -1 when none
    void SetSelectedRow(int row);

signals:
    void doubleClickedAnywhere();  // a left double-click anywhere in the list
    void rightClicked();           // a right mouse click anywhere in the list

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportModel* model_;
};

}  // namespace yjx
