// A report-style list view: column headings, whole-row selection, grid lines, one fixed row height,
// over a model that its page owns.
#pragma once

#include <QTableView>
#include <initializer_list>

namespace yjx {

class ReportList final : public QTableView {
    Q_OBJECT
public:
    ReportList(QAbstractItemModel* model, std::initializer_list<int> columnWidths, QWidget* parent);

    int RowCount() const;
    void ScrollToLast();

    int SelectedRow() const;  // -1 when none

signals:
    void doubleClickedAnywhere();  // a left double-click anywhere in the list
    void rightClicked();           // a right mouse click anywhere in the list

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace yjx
