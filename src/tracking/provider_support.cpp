#include "tracking/provider_support.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

#include "platform/text/codec.h"

namespace yjx {
namespace {

constexpr qsizetype kShownCharacters = 200;

}  // namespace

std::optional<QJsonObject> JsonObjectOf(std::string_view body) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (body.substr(0, kBom.size()) == kBom) body.remove_prefix(kBom.size());
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

long long IntegerField(const QJsonObject& object, const char* name, long long fallback) {
    const QJsonValue value = object.value(QLatin1String(name));
    // Clamped first: a number past what long long holds would make the conversion undefined, and a
    // huge error code must stay an error code.
    if (value.isDouble()) return static_cast<long long>(std::clamp(value.toDouble(), -9e15, 9e15));
    if (value.isString()) {
        bool ok = false;
        const long long number = value.toString().trimmed().toLongLong(&ok);
        if (ok) return number;
    }
    return fallback;
}

QString StringField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return {};
}

void AppendSteps(const QJsonObject& answer, TrackingResult& result) {
    std::vector<std::pair<Text, Text>> steps;
    for (const QJsonValue& item : answer.value(QLatin1String("data")).toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject step = item.toObject();
        QString time = StringField(step, "time");
        if (time.isEmpty()) time = StringField(step, "ftime");
        const QString context = StringField(step, "context");
        if (time.isEmpty() && context.isEmpty()) continue;
        steps.emplace_back(FromQString(time), FromQString(context));
    }
    AddSteps(result, steps);
}

Text ShownServiceText(const QString& message, const std::vector<std::string>& secrets) {
    QString text;
    for (const QChar c : message) text += c.category() == QChar::Other_Control ? QChar(' ') : c;
    for (const std::string& secret : secrets) {
        if (!secret.empty())
            text.replace(QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size())), "***");
    }
    text = text.simplified();
    if (text.size() > kShownCharacters) text = text.left(kShownCharacters) + QStringLiteral("…");
    return FromQString(text);
}

std::string PercentEncoded(std::string_view utf8) {
    return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())).toPercentEncoding().toStdString();
}

TrackingResult FailedAnswer(std::string reason) {
    TrackingResult result;
    result.reason = std::move(reason);
    return result;
}

TrackingResult RefusedAnswer(std::string reason, Text shownReason) {
    TrackingResult result = FailedAnswer(std::move(reason));
    result.shownReason = std::move(shownReason);
    return result;
}

}  // namespace yjx
