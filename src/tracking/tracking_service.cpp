#include "tracking/tracking_service.h"

#include <QDateTime>

#include "tracking_build_settings.h"

Q_LOGGING_CATEGORY(lcTracking, "youjixing.tracking")

namespace yjx {
namespace {

TrackingResult Ask(const TrackingProvider& provider, HttpClient& http, const TrackingSettings& settings,
                   const QString& companyCode, const QString& trackingNumber) {
    TrackingResult result;
    const std::optional<QString> code = provider.CompanyCode(companyCode);
    if (!code) {
        result.outcome = TrackingResult::Outcome::Unserved;
        result.reason = QStringLiteral("the service does not carry ") + companyCode;
        result.shownReason = QStringLiteral("当前的查询接口(%1)不支持查询该快递公司").arg(provider.Name());
        return result;
    }
    const std::int64_t now = settings.unixClock ? settings.unixClock() : QDateTime::currentSecsSinceEpoch();
    return provider.Read(http.Fetch(provider.BuildRequest(*code, trackingNumber, now)), *code);
}

}  // namespace

TrackingSettings BuiltInTrackingSettings() {
    return {QString::fromLatin1(kTrackingHost), QString::fromLatin1(kTrackingAccessKey)};
}

TrackingService::TrackingService(TrackingSettings settings)
    : settings_(std::move(settings)), provider_(MakeTrackingProvider(settings_)), http_(settings_.fetch) {}

QString TrackingService::Credit() const {
    return QStringLiteral("查询端口由%1提供").arg(provider_->Name());
}

TrackingResult TrackingService::TrackingQuery(const QString& companyCode, const QString& trackingNumber) {
    TrackingResult result = Ask(*provider_, http_, settings_, companyCode, trackingNumber);
    // The reasons hold no credential and no request URL: the classic one carries the key.
    if (result.outcome == TrackingResult::Outcome::Failed ||
        result.outcome == TrackingResult::Outcome::Unserved)
        qCWarning(lcTracking).noquote() << provider_->Name() << "query failed:" << result.reason;
    return result;
}

}  // namespace yjx
