// Asking the tracking service about many saved parcels in turn: at most two queries under way at
// once, so that a long history never floods the service, and stopped at once when asked.
#pragma once

#include <QList>
#include <QObject>
#include <unordered_map>

#include "history/history_repository.h"
#include "tracking/tracking_service.h"

namespace yjx {

class ParcelRefresh final : public QObject {
    Q_OBJECT
public:
    explicit ParcelRefresh(TrackingService& tracking, QObject* parent = nullptr);

    // Asks about every parcel, in order. Parcels of a refresh still running are dropped.
    void Start(QList<ParcelKey> parcels);
    // The queries under way are cancelled and never answered; nothing more is asked.
    void Stop();
    bool Running() const { return running_; }
    // How many parcels of the last refresh have been answered, of how many: kept after it ends.
    qsizetype Answered() const { return answered_; }
    qsizetype Total() const { return parcels_.size(); }

signals:
    // One parcel's answer, found or not.
    void checked(const yjx::ParcelKey& parcel, const yjx::TrackingResult& result);
    // Every parcel has been answered.
    void finished();

private:
    void AskNext();
    void TakeAnswer(quint64 query, const TrackingResult& result);

    TrackingService& tracking_;
    QList<ParcelKey> parcels_;
    qsizetype next_ = 0;
    qsizetype answered_ = 0;
    bool running_ = false;
    std::unordered_map<quint64, qsizetype> asked_;  // query id → the parcel's index
};

}  // namespace yjx
