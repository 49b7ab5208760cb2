// One tracking service as the program speaks to it: the request for a parcel and how its answer
// reads. The service classes know nothing of widgets; the tracking service picks one of them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/http/http_client.h"
#include "tracking/tracking_result.h"
#include "tracking/tracking_settings.h"

namespace yjx {

// What a service could echo of the request it was sent: masked wherever its words are shown.
struct CredentialSet {
    QStringList secrets;
    // The user's phone numbers, looked for by their digits alone.
    QStringList phones = {};
};

// What a service's own courier detection said of a number.
struct CourierDetection {
    // The built-in couriers among its candidates, by classic code (the courier table's `code`), in the
    // service's order, each once. Candidates the program does not carry are left out.
    QStringList companyCodes;
    // Why there are none, for the log; never a credential.
    QString reason = {};
    // The service's own reason, in Chinese, for the user's second line; empty when it gave none.
    QString shownReason = {};
};

class TrackingProvider {
public:
    virtual ~TrackingProvider() = default;

    // The service's name as the user knows it: "爱查快递", "快递100".
    virtual QString Name() const = 0;
    // This service's code for a built-in courier, given by the built-in (classic) code; nothing when
    // the service does not carry that company.
    virtual std::optional<QString> CompanyCode(const QString& classicCode) const { return classicCode; }
    // The request for one parcel, signed with `unixTime` where the service asks for a signature.
    virtual HttpRequest BuildRequest(const QString& companyCode, const QString& trackingNumber,
                                     std::int64_t unixTime) const = 0;

    // What came of a request for this company (the service's own code), made into steps or into
    // why there are none, fit to show and to log (FitToShow, with this service's credentials). The
    // body is let go as soon as it is read.
    TrackingResult Read(FetchResult received, const QString& companyCode) const;

    // Whether the service can tell the courier from a number.
    virtual bool DetectsCouriers() const { return false; }
    // The request asking which couriers a number may belong to; only where DetectsCouriers().
    virtual HttpRequest DetectionRequest(const QString& /*trackingNumber*/) const { return {}; }
    // What came of a detection request, its reasons fit to show and to log as a query's are.
    CourierDetection ReadDetection(FetchResult received) const;

private:
    // What the user can do about an answer that found nothing for this company; empty for nothing.
    virtual QString FailureAdvice(const QString& /*companyCode*/) const { return {}; }
    virtual CredentialSet Credentials() const = 0;
    // An answer that came (whatever its HTTP status, other than a redirect not followed) into steps,
    // or into why there are none.
    virtual TrackingResult ReadAnswer(FetchResult received) const = 0;
    // A detection's answer that came, as ReadAnswer takes a query's.
    virtual CourierDetection ReadDetectionAnswer(FetchResult /*received*/) const { return {}; }
};

// The service the settings name.
std::unique_ptr<TrackingProvider> MakeTrackingProvider(const TrackingSettings& settings);

}  // namespace yjx
