// What the JSON services' readers share: the answer as a JSON object, its steps, and the
// service's own words made fit to show.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracking/tracking_result.h"

namespace yjx {

// The body as a JSON object (a leading UTF-8 BOM allowed); nothing for anything else.
std::optional<QJsonObject> JsonObjectOf(std::string_view body);

// A field the services send as a number or as a string of digits; `fallback` when absent or
// neither.
long long IntegerField(const QJsonObject& object, const char* name, long long fallback);
QString StringField(const QJsonObject& object, const char* name);

// Appends the `data` array's steps: each object's `time` (or `ftime`) and `context`.
void AppendSteps(const QJsonObject& answer, TrackingResult& result);

// The service's message as one short line of GBK: control characters dropped, any of `secrets`
// masked (a service that echoes the request must not put a credential on screen), at most 200
// characters.
Text ShownServiceText(const QString& message, const std::vector<std::string>& secrets);

// RFC 3986 percent-encoding of UTF-8 bytes: unreserved characters stay, every other byte is %XX.
std::string PercentEncoded(std::string_view utf8);

// A failed result whose reason is for logs alone.
TrackingResult FailedAnswer(std::string reason);
// A failed result that tells the user the service's reason.
TrackingResult RefusedAnswer(std::string reason, Text shownReason);

}  // namespace yjx
