// The results list's rows: one per step of the answer shown, its time and its description.
#pragma once

#include <QAbstractTableModel>

#include "tracking/tracking_result.h"

namespace yjx {

class StepsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Show(QList<TrackingStep> steps);

private:
    QList<TrackingStep> steps_;
};

}  // namespace yjx
