// The one network access of the program: asking the tracking service where a parcel is.
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/http/http_client.h"
#include "tracking/tracking_provider.h"
#include "tracking/tracking_result.h"
#include "tracking/tracking_settings.h"

Q_DECLARE_LOGGING_CATEGORY(lcTracking)

namespace yjx {

class TrackingService final : public QObject {
    Q_OBJECT
public:
    explicit TrackingService(TrackingSettings settings, QObject* parent = nullptr);

    // Asks the service in use about a built-in courier (its classic code) and a number, and returns
    // at once with the id that `answered` will name. Any number of queries may be under way.
    quint64 Ask(const QString& companyCode, const QString& trackingNumber);
    // The query is never answered; its transfer stops.
    void Cancel(quint64 query);
    void CancelAll();

    // The status bar's words for the service in use: "查询端口由…提供".
    QString Credit() const;

    // Whether the service in use can tell the courier from a number (快递100 can).
    bool DetectsCouriers() const;
    // Asks the service which couriers a number may belong to; returns at once with the id `detected`
    // will name (the same id space as Ask: Cancel and CancelAll stop it). Only when DetectsCouriers().
    quint64 Detect(const QString& trackingNumber);

signals:
    // Found when the whole answer read as steps; Unserved, with nothing sent, for a company the
    // service lacks (answered from the event loop too). A query that fails leaves one warning with
    // its reason in the log.
    void answered(quint64 query, yjx::TrackingResult result);
    // A detection that found no built-in courier leaves one warning with its reason in the log.
    void detected(quint64 query, yjx::CourierDetection detection);

private:
    void Answer(quint64 query, TrackingResult result);
    void Tell(quint64 query, CourierDetection detection);

    TrackingSettings settings_;
    std::unique_ptr<TrackingProvider> provider_;
    HttpClient http_;
    quint64 lastQuery_ = 0;
    struct Sent {
        quint64 query;
        QString companyCode;  // the service's own, which reading its answer needs
        bool detection = false;
    };
    std::unordered_map<quint64, Sent> sent_;  // by the HTTP client's id
    std::unordered_set<quint64> unserved_;    // answered once the event loop comes round
};

}  // namespace yjx
