// The one network access of the program: asking the tracking service where a parcel is.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <memory>

#include "platform/http/http_client.h"
#include "tracking/tracking_provider.h"
#include "tracking/tracking_result.h"
#include "tracking/tracking_settings.h"

Q_DECLARE_LOGGING_CATEGORY(lcTracking)

namespace yjx {

class TrackingService {
public:
    explicit TrackingService(TrackingSettings settings);

    // Asks the service in use about a built-in courier (its classic code) and a number. Found when
    // the whole answer read as steps; Unserved, with nothing sent, for a company the service lacks.
    // A query that fails leaves one warning with its reason in the log.
    TrackingResult TrackingQuery(const QString& companyCode, const QString& trackingNumber);

    // The status bar's words for the service in use: "查询端口由…提供".
    QString Credit() const;

    // Ends every query still waiting as cancelled.
    void CancelAll() { http_.CancelAll(); }

private:
    TrackingSettings settings_;
    std::unique_ptr<TrackingProvider> provider_;
    HttpClient http_;
};

}  // namespace yjx
