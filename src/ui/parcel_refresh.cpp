#include "ui/parcel_refresh.h"

namespace yjx {
namespace {

// 快递100 asks that a number be queried at most once in 30 minutes; two at a time keeps a long
// history from looking like a flood while a dozen parcels still take seconds, not minutes.
constexpr std::size_t kQueriesAtOnce = 2;

}  // namespace

ParcelRefresh::ParcelRefresh(TrackingService& tracking, QObject* parent)
    : QObject(parent), tracking_(tracking) {
    connect(&tracking_, &TrackingService::answered, this, &ParcelRefresh::TakeAnswer);
}

void ParcelRefresh::Start(QList<ParcelKey> parcels) {
    Stop();
    parcels_ = std::move(parcels);
    next_ = 0;
    answered_ = 0;
    running_ = !parcels_.isEmpty();
    AskNext();
}

void ParcelRefresh::Stop() {
    for (const auto& [query, index] : asked_) tracking_.Cancel(query);
    asked_.clear();
    running_ = false;
}

void ParcelRefresh::AskNext() {
    while (asked_.size() < kQueriesAtOnce && next_ < parcels_.size()) {
        const ParcelKey& parcel = parcels_[next_];
        asked_.emplace(tracking_.Ask(parcel.companyCode, parcel.number), next_);
        ++next_;
    }
}

void ParcelRefresh::TakeAnswer(quint64 query, const TrackingResult& result) {
    const auto it = asked_.find(query);
    if (!running_ || it == asked_.end()) return;  // the query page's, or one stopped
    const ParcelKey parcel = parcels_[it->second];
    asked_.erase(it);
    ++answered_;
    AskNext();
    // A slot may stop the refresh, or start another: what it finds is what it left.
    emit checked(parcel, result);
    if (running_ && answered_ == parcels_.size()) {
        running_ = false;
        emit finished();
    }
}

}  // namespace yjx
