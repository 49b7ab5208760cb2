// 爱查快递's signed form (its published API document): numeric id, and per request a 10-digit
// timestamp and sign = lower-case hex MD5 of secret + number + timestamp; a JSON answer; HTTPS.
#pragma once

#include <QString>

#include "tracking/tracking_provider.h"

namespace yjx {

class IckdSignedProvider final : public TrackingProvider {
public:
    IckdSignedProvider(QString host, QString id, QString secret)
        : host_(std::move(host)), id_(std::move(id)), secret_(std::move(secret)) {}

    QString Name() const override;
    HttpRequest BuildRequest(const QString& companyCode, const QString& trackingNumber,
                             std::int64_t unixTime) const override;

private:
    // The id is no secret: it only names the account, and the sign does not cover it.
    CredentialSet Credentials() const override { return {{secret_}}; }
    TrackingResult ReadAnswer(FetchResult received) const override;

    QString host_;
    QString id_;
    QString secret_;
};

}  // namespace yjx
