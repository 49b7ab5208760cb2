#include "ui/history_model.h"

#include <QTimer>
#include <utility>

#include "platform/text/shown_text.h"

namespace yjx {
namespace {

constexpr const char* kHeadings[HistoryModel::kColumnCount] = {"id", "备注名称", "快递单号", "快递公司",
                                                               "查询时间"};
// Rows kept once read: a few screens' worth. Scrolling through a long history starts the cache
// afresh rather than keeping every row seen.
constexpr qsizetype kMostShownRows = 4096;

QString FieldOf(const HistoryRecord& record, HistoryModel::Column column) {
    switch (column) {
        case HistoryModel::Column::Remark:
            return record.remark;
        case HistoryModel::Column::Number:
            return record.number;
        case HistoryModel::Column::Company:
            return record.companyName;
        case HistoryModel::Column::QueryTime:
            return record.queryTime;
        case HistoryModel::Column::Id:
            break;
    }
    return {};
}

}  // namespace

HistoryModel::HistoryModel(HistoryRepository& repository, QObject* parent)
    : QAbstractTableModel(parent), repository_(repository) {}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= keys_.size() ||
        index.column() >= kColumnCount)
        return {};
    const int row = index.row();
    const auto column = static_cast<Column>(index.column());
    // The row's number, which the renumbering writes into the file: when it could not (a read-only
    // file), the list still counts 1..N.
    if (column == Column::Id) return QString::number(row + 1);
    auto cached = shown_.constFind(row);
    if (cached == shown_.constEnd() && !unreadable_.contains(row)) {
        if (auto record = repository_.Read(keys_[row], LockWait::None, kShownCharacters)) {
            if (shown_.size() >= kMostShownRows) shown_.clear();
            cached = shown_.insert(row, std::move(*record));
        } else {
            // Not asked for again in this repaint: every cell of the row would fail the same way.
            if (unreadable_.isEmpty()) QTimer::singleShot(0, this, [this] { unreadable_.clear(); });
            unreadable_.insert(row);
        }
    }
    return cached == shown_.constEnd() ? QString() : ShownText(FieldOf(*cached, column));
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kHeadings[section]);
}

void HistoryModel::Refresh() {
    QList<qint64> keys;
    if (repository_.IsOpen()) {
        // The keys as the numbering read them: one pass over the records for both. When the records
        // cannot be read now, the rows shown stay rather than a history that seems to have gone.
        auto read = repository_.Renumber();
        keys = read ? std::move(*read) : keys_;
    }
    Show(std::move(keys));
}

void HistoryModel::Show(QList<qint64> keys) {
    beginResetModel();
    keys_ = std::move(keys);
    shown_.clear();
    unreadable_.clear();
    endResetModel();
}

void HistoryModel::ShowAdded(const AddedRecord& added) {
    // Reading every key again would cost a long history more than the save itself.
    if (added.number != keys_.size() + 1 || (!keys_.isEmpty() && added.key <= keys_.constLast())) {
        Refresh();
        return;
    }
    const int row = static_cast<int>(keys_.size());
    beginInsertRows({}, row, row);
    keys_.append(added.key);
    endInsertRows();
}

qint64 HistoryModel::KeyAt(int row) const {
    return row >= 0 && row < keys_.size() ? keys_[row] : 0;
}

}  // namespace yjx
