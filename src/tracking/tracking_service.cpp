/*
 * Runs tracking queries and courier detections through one provider and one HttpClient, both made
 * from the settings at construction. Ask and Detect each return a fresh query id; sent_ maps the
 * HTTP id to that query, and the finished handler takes the entry out before reading the answer
 * and emitting answered or detected. A query the provider cannot serve is never sent: its id goes
 * into unserved_ and its answer is posted through the event loop, so Cancel and CancelAll stop it
 * as they stop a sent one.
 */
#include "tracking/tracking_service.h"

#include <QDateTime>
#include <QMetaObject>

#include "tracking_build_settings.h"

Q_LOGGING_CATEGORY(lcTracking, "youjixing.tracking")

namespace yjx {

TrackingSettings BuiltInTrackingSettings() {
    // Positional: the two build constants fill the first two members, and the rest keep their
    // defaults.
    return {QString::fromLatin1(kTrackingHost), QString::fromLatin1(kTrackingAccessKey)};
}

TrackingService::TrackingService(TrackingSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      provider_(MakeTrackingProvider(settings_)),
      http_(settings_.fetch) {
    connect(&http_, &HttpClient::finished, this, [this](quint64 id, FetchResult received) {
        const auto it = sent_.find(id);
        // An id no longer in sent_ was cancelled; its late result is dropped.
        if (it == sent_.end()) return;
        // Taken out before the signal is emitted, so a slot that cancels this query finds nothing
        // to cancel.
        const Sent sent = std::move(it->second);
        sent_.erase(it);
        if (sent.detection)
            Tell(sent.query, provider_->ReadDetection(std::move(received)));
        else
            Answer(sent.query, provider_->Read(std::move(received), sent.companyCode));
    });
}

QString TrackingService::Credit() const {
    return QStringLiteral("查询端口由%1提供").arg(provider_->Name());
}

quint64 TrackingService::Ask(const QString& companyCode, const QString& trackingNumber) {
    // Queries and detections share one counter, so one Cancel serves both.
    const quint64 query = ++lastQuery_;
    const std::optional<QString> code = provider_->CompanyCode(companyCode);
    if (!code) {
        TrackingResult result;
        result.outcome = TrackingResult::Outcome::Unserved;
        result.reason = QStringLiteral("the service does not carry ") + companyCode;
        result.shownReason = QStringLiteral("当前的查询接口(%1)不支持查询该快递公司").arg(provider_->Name());
        // Its caller gets the id first, as for a query that went out.
        unserved_.insert(query);
        QMetaObject::invokeMethod(
            this,
            [this, query, result = std::move(result)]() mutable {
                // Erasing first means a Cancel or CancelAll between Ask and this call leaves
                // nothing emitted.
                if (unserved_.erase(query)) Answer(query, std::move(result));
            },
            Qt::QueuedConnection);
        return query;
    }
    // unixClock, when set, replaces the system clock for the signature time.
    const std::int64_t now = settings_.unixClock ? settings_.unixClock() : QDateTime::currentSecsSinceEpoch();
    // Keyed by the HTTP id, which the finished handler looks up; the service's own company code is
    // kept for Read.
    sent_.emplace(http_.Start(provider_->BuildRequest(*code, trackingNumber, now)), Sent{query, *code});
    return query;
}

bool TrackingService::DetectsCouriers() const {
    return provider_->DetectsCouriers();
}

quint64 TrackingService::Detect(const QString& trackingNumber) {
    const quint64 query = ++lastQuery_;
    if (!provider_->DetectsCouriers()) {
        // Told as a detection that found nothing, through the event loop as an unserved query is.
        unserved_.insert(query);
        QMetaObject::invokeMethod(
            this,
            [this, query] {
                if (unserved_.erase(query))
                    Tell(query, {{}, QStringLiteral("the service cannot tell the courier from a number")});
            },
            Qt::QueuedConnection);
        return query;
    }
    // No company code; the true marks the entry as a detection for the finished handler.
    sent_.emplace(http_.Start(provider_->DetectionRequest(trackingNumber)), Sent{query, {}, true});
    return query;
}

void TrackingService::Cancel(quint64 query) {
    if (unserved_.erase(query)) return;
    // sent_ is keyed by HTTP id, so finding a query takes a walk; an id found nowhere is ignored.
    for (auto it = sent_.begin(); it != sent_.end(); ++it) {
        if (it->second.query == query) {
            http_.Cancel(it->first);
            sent_.erase(it);
            return;
        }
    }
}

void TrackingService::CancelAll() {
    http_.CancelAll();
    sent_.clear();
    unserved_.clear();
}

void TrackingService::Answer(quint64 query, TrackingResult result) {
    // The reasons hold no credential and no request URL: the classic one carries the key.
    if (!result.Found())
        qCWarning(lcTracking).noquote() << provider_->Name() << "query failed:" << result.reason;
    emit answered(query, std::move(result));
}

void TrackingService::Tell(quint64 query, CourierDetection detection) {
    // The reason holds no credential and no request URL, which carries the key.
    if (detection.companyCodes.isEmpty())
        qCWarning(lcTracking).noquote()
            << provider_->Name() << "courier detection found none:" << detection.reason;
    emit detected(query, std::move(detection));
}

}  // namespace yjx
