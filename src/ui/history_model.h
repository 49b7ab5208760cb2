// The history list's rows: one per record, in record order, read from the repository as they are
// shown, so that a history of any length is listed at once.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include "history/history_repository.h"

namespace yjx {

class HistoryModel final : public QAbstractTableModel {
public:
    // The list's columns, headed "id", "备注名称", "快递单号", "快递公司", "查询时间", "状态".
    enum class Column { Id, Remark, Number, Company, QueryTime, State };
    static constexpr int kColumnCount = 6;

    explicit HistoryModel(HistoryRepository& repository, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The shown text of a cell and of a heading, the parcel's state icon before the id and its
    // state, latest step and check time as the row's tooltip: all from one read of the record that
    // never waits on another program's lock.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Renumbers the records and lists them anew; without an open repository, no rows.
    void Refresh();
    // Lists the records with these keys, as the repository has just read them.
    void Show(QList<qint64> keys);
    // After a save: the new record's row is added when the file holds just the rows listed and it;
    // otherwise (another program changed the file meanwhile) the list is made anew.
    void ShowAdded(const AddedRecord& added);
    // The parcels' states have changed: the rows of their records that were read show them anew.
    void StatesChanged(const QList<ParcelKey>& parcels);
    // The key of the record a row stands for, fixed at the last refresh: a row keeps showing, and
    // acting on, the record the user saw there while other programs change the file. 0 for none.
    qint64 KeyAt(int row) const;

private:
    HistoryRepository& repository_;
    QList<qint64> keys_;
    // Rows read so far. Painting never waits on another program's lock: a row that cannot be read
    // now shows empty and is asked for again at the next repaint.
    mutable QHash<int, HistoryRecord> shown_;
    // Rows that failed in this repaint, asked for once per repaint rather than once per cell.
    mutable QSet<int> unreadable_;
};

}  // namespace yjx
