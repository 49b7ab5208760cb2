// What the JSON services' readers share: the answer as a JSON object, its steps, and the
// service's own words made fit to show.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "tracking/tracking_result.h"

namespace yjx {

// The body as a JSON object (a leading UTF-8 BOM allowed); nothing for anything else.
std::optional<QJsonObject> JsonObjectOf(QByteArrayView body);

// A field the services send as a number or as a string of digits; `fallback` when absent or
// neither.
long long IntegerField(const QJsonObject& object, const char* name, long long fallback);
QString StringField(const QJsonObject& object, const char* name);

// The `data` array's steps: each object's `time` (or `ftime`) and `context`.
QList<TrackingStep> JsonSteps(const QJsonObject& answer);

// The service's message as one line: control characters dropped, any of `secrets` masked (a
// service that echoes the request must not put a credential on screen or in the log), shortened as
// ShownText shortens.
QString ShownServiceText(const QString& message, const QStringList& secrets);

// RFC 3986 percent-encoding of the text's UTF-8: unreserved characters stay, every other byte is %XX.
QByteArray PercentEncoded(const QString& text);

// Lower-case hex MD5 of the bytes.
QByteArray Md5Hex(QByteArrayView bytes);

// A failed result whose reason is for logs alone.
TrackingResult FailedAnswer(QString reason);
// A failed result that tells the user the service's reason.
TrackingResult RefusedAnswer(QString reason, QString shownReason);

}  // namespace yjx
