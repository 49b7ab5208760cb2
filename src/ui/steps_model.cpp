/*
 * A flat two-column table over the steps of the answer being shown. Show replaces the whole list
 * inside a model reset, so views read every row again.
 */
#include "ui/steps_model.h"

#include <utility>

#include "platform/text/shown_text.h"

namespace yjx {

int StepsModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows; no row has children.
    return parent.isValid() ? 0 : static_cast<int>(steps_.size());
}

int StepsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant StepsModel::data(const QModelIndex& index, int role) const {
    // A row past the end of the list gets an empty value instead of a read beyond it.
    if (!index.isValid() || index.row() >= steps_.size()) return {};
    if (role == Qt::DisplayRole) {
        const TrackingStep& step = steps_[index.row()];
        // A service may send a megabyte in one step; only its start is laid out.
        return ShownText(index.column() == 0 ? step.time : step.description);
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant StepsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and any section other than 0 or 1 get no value.
    if (orientation != Qt::Horizontal || section < 0 || section > 1) return {};
    if (role == Qt::DisplayRole) return section == 0 ? QStringLiteral("时间") : QStringLiteral("结果");
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void StepsModel::Show(QList<TrackingStep> steps) {
    // A reset rather than row inserts, because each new answer replaces every row.
    beginResetModel();
    steps_ = std::move(steps);
    endResetModel();
}

}  // namespace yjx
