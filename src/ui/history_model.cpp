#include "ui/history_model.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <utility>

#include "history/query_time.h"
#include "platform/text/shown_text.h"

namespace yjx {
namespace {

constexpr const char* kHeadings[HistoryModel::kColumnCount] = {"id",       "备注名称", "快递单号",
                                                               "快递公司", "查询时间", "状态"};
// The icon's side in pixels: beside the id in a column 50 pixels wide.
constexpr int kIconSide = 10;
constexpr qsizetype kTooltipStepCharacters = 60;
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
        case HistoryModel::Column::State:
            return record.state ? record.state->state : QString();
        case HistoryModel::Column::Id:
            break;
    }
    return {};
}

// The state's colour at a glance: green delivered, blue out for delivery, red sent back or refused,
// amber a problem, violet customs, grey on its way. The words are in the sixth column and the tooltip.
QColor StateColour(const QString& state) {
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("已签收"), QColor(0x2e, 0x9d, 0x3a)},
        {QStringLiteral("派件中"), QColor(0x1e, 0x7a, 0xd6)},
        {QStringLiteral("退回"), QColor(0xd0, 0x39, 0x2b)},
        {QStringLiteral("退签"), QColor(0xd0, 0x39, 0x2b)},
        {QStringLiteral("拒签"), QColor(0xd0, 0x39, 0x2b)},
        {QStringLiteral("疑难"), QColor(0xe0, 0x8a, 0x00)},
        {QStringLiteral("清关异常"), QColor(0xe0, 0x8a, 0x00)},
        {QStringLiteral("清关中"), QColor(0x8a, 0x5c, 0xc2)},
        {QStringLiteral("待清关"), QColor(0x8a, 0x5c, 0xc2)},
        {QStringLiteral("已清关"), QColor(0x8a, 0x5c, 0xc2)},
    };
    return colours.value(state, QColor(0x7a, 0x8c, 0x9e));
}

// A dot in the state's colour; a delivered parcel's carries a tick. Never checked: an empty square
// of the same size, so that every id stands at the same place.
QIcon StateIcon(const std::optional<ParcelState>& state) {
    static QHash<QString, QIcon> icons;
    const QString key = state ? state->state : QString();
    if (const auto found = icons.constFind(key); found != icons.constEnd()) return *found;
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    if (state) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StateColour(key));
        painter.drawEllipse(QRectF(0.5, 0.5, kIconSide - 1, kIconSide - 1));
        if (key == QStringLiteral("已签收")) {
            painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({{2.5, 5.2}, {4.3, 7.0}, {7.6, 3.2}}));
        }
    }
    return *icons.insert(key, QIcon(pixmap));
}

QString ToolTipOf(const ParcelState& state) {
    QString latest = state.latestTime;
    if (!state.latestStep.isEmpty())
        latest += (latest.isEmpty() ? QString() : QStringLiteral(" ")) + state.latestStep;
    // A tooltip is one line per line of text, however long: a long step is cut to what reads at a glance.
    latest = ShownText(latest);
    if (latest.size() > kTooltipStepCharacters) latest = latest.left(kTooltipStepCharacters - 1) + u'…';
    return QStringLiteral("状态：") + ShownText(state.state) + QStringLiteral("\n最新进度：") + latest +
           QStringLiteral("\n检查时间：") + FormatQueryTime(LocalTimeOf(state.checkedAt));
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
    if ((role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) ||
        !index.isValid() || index.row() >= keys_.size() || index.column() >= kColumnCount)
        return {};
    const int row = index.row();
    const auto column = static_cast<Column>(index.column());
    if (role == Qt::DecorationRole && column != Column::Id) return {};
    // The row's number, which the renumbering writes into the file: when it could not (a read-only
    // file), the list still counts 1..N.
    if (role == Qt::DisplayRole && column == Column::Id) return QString::number(row + 1);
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
    if (cached == shown_.constEnd()) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (role) {
        case Qt::DecorationRole:
            return StateIcon(cached->state);
        case Qt::ToolTipRole:
            return cached->state ? QVariant(ToolTipOf(*cached->state)) : QVariant();
        default:
            return ShownText(FieldOf(*cached, column));
    }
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

void HistoryModel::StatesChanged(const QList<ParcelKey>& parcels) {
    QSet<std::pair<QString, QString>> changed;
    for (const ParcelKey& parcel : parcels) changed.insert({parcel.companyCode, parcel.number});
    QList<int> rows;
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (changed.contains({it->companyCode, it->number})) {
            rows.append(it.key());
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    // Only once the cache is settled: a screen reader may read the row again at once.
    for (const int row : rows) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

qint64 HistoryModel::KeyAt(int row) const {
    return row >= 0 && row < keys_.size() ? keys_[row] : 0;
}

}  // namespace yjx
