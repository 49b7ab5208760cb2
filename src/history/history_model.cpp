#include "history/history_model.h"

#include <QTextDocument>
#include <QTimer>
#include <utility>

#include "platform/text/shown_text.h"

namespace yjx {
namespace {

constexpr int kColumns = 5;
constexpr const char* kHeadings[kColumns] = {"id", "备注名称", "快递单号", "快递公司", "查询时间"};
// Rows kept once read: a few screens' worth. Scrolling through a long history starts the cache
// afresh rather than keeping every row seen.
constexpr qsizetype kMostShownRows = 4096;

QString FieldOf(const HistoryRecord& record, int column) {
    switch (column) {
        case 1:
            return record.备注名称;
        case 2:
            return record.快递单号;
        case 3:
            return record.公司名称;
        case 4:
            return record.查询时间;
        default:
            return {};
    }
}

}  // namespace

HistoryModel::HistoryModel(HistoryRepository& repository, QObject* parent)
    : QAbstractTableModel(parent), repository_(repository) {}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= keys_.size() || index.column() >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const int row = index.row();
    QString shown;
    if (index.column() == 0) {
        // The row's number, which the renumbering writes into the file: when it could not (a
        // read-only file), the list still counts 1..N.
        shown = QString::number(row + 1);
    } else {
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
        if (cached != shown_.constEnd()) shown = ShownText(FieldOf(*cached, index.column()));
    }
    // A tooltip takes text that looks like markup for markup.
    if (role == Qt::ToolTipRole && Qt::mightBeRichText(shown))
        return Qt::convertFromPlainText(shown, Qt::WhiteSpaceNoWrap);
    return shown;
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kHeadings[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void HistoryModel::Refresh() {
    QList<qint64> keys;
    if (repository_.IsOpen()) {
        // The keys as the numbering read them: one pass over the records for both. A numbering that
        // cannot be written is logged by the repository; the rows count 1..N anyway.
        std::optional<QList<qint64>> read;
        repository_.Renumber(&read);
        // When the records cannot be read now, the rows shown stay rather than a history that seems
        // to have gone.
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

qint64 HistoryModel::KeyAt(int row) const {
    return row >= 0 && row < keys_.size() ? keys_[row] : 0;
}

}  // namespace yjx
