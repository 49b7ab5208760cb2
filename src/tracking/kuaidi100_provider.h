// 快递100's enterprise real-time query (its published document): a POST of customer, param (JSON
// of com and num) and sign = upper-case hex MD5 of param + key + customer; a JSON answer; HTTPS.
// And its 智能单号识别 (its published document): which couriers a number may belong to.
#pragma once

#include <QString>

#include "tracking/tracking_provider.h"

namespace yjx {

class Kuaidi100Provider final : public TrackingProvider {
public:
    // `detectHost` empty: the detection is asked at `host` too.
    Kuaidi100Provider(QString host, QString customer, QString key, QString phone = {},
                      QString detectHost = {})
        : host_(std::move(host)),
          customer_(std::move(customer)),
          key_(std::move(key)),
          phone_(std::move(phone)),
          detectHost_(std::move(detectHost)) {}

    QString Name() const override;
    std::optional<QString> CompanyCode(const QString& classicCode) const override;
    HttpRequest BuildRequest(const QString& companyCode, const QString& trackingNumber,
                             std::int64_t unixTime) const override;
    bool DetectsCouriers() const override { return true; }
    HttpRequest DetectionRequest(const QString& trackingNumber) const override;

private:
    CredentialSet Credentials() const override;
    QString FailureAdvice(const QString& companyCode) const override;
    TrackingResult ReadAnswer(FetchResult received) const override;
    CourierDetection ReadDetectionAnswer(FetchResult received) const override;

    QString host_;
    QString customer_;
    QString key_;
    QString phone_;
    QString detectHost_;
};

}  // namespace yjx
