// 爱查快递's older request form: a GET with the access key, answered in plain text.
#pragma once

#include <QByteArray>
#include <QString>

#include "tracking/tracking_provider.h"

namespace yjx {

// "http://" + host + "/?com=…&nu=…&id=…&type=text" in GBK, the placeholders replaced in that order
// (so "[id]" typed into a number gets the key too); the number's '%' signs go in as "%25", everything
// else as it is.
QByteArray ClassicQueryUrl(const QString& host, const QString& accessKey, const QString& companyCode,
                           const QString& trackingNumber);

class ClassicProvider final : public TrackingProvider {
public:
    ClassicProvider(QString host, QString accessKey)
        : host_(std::move(host)), accessKey_(std::move(accessKey)) {}

    QString Name() const override;
    HttpRequest BuildRequest(const QString& companyCode, const QString& trackingNumber,
                             std::int64_t unixTime) const override;

private:
    CredentialSet Credentials() const override { return {{accessKey_}}; }
    TrackingResult ReadAnswer(FetchResult received) const override;

    QString host_;
    QString accessKey_;
};

}  // namespace yjx
