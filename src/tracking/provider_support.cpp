#include "tracking/provider_support.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

#include "platform/text/shown_text.h"

namespace yjx {

std::optional<QJsonObject> JsonObjectOf(QByteArrayView body) {
    if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

long long IntegerField(const QJsonObject& object, const char* name, long long fallback) {
    const QJsonValue value = object.value(QLatin1StringView(name));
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
    const QJsonValue value = object.value(QLatin1StringView(name));
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return {};
}

QList<TrackingStep> JsonSteps(const QJsonObject& answer) {
    QList<TrackingStep> steps;
    for (const QJsonValue& item : answer.value(QLatin1StringView("data")).toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject step = item.toObject();
        QString time = StringField(step, "time");
        if (time.isEmpty()) time = StringField(step, "ftime");
        QString context = StringField(step, "context");
        if (time.isEmpty() && context.isEmpty()) continue;
        steps.append({std::move(time), std::move(context)});
    }
    return steps;
}

QString ShownServiceText(const QString& message, const QStringList& secrets) {
    QString text;
    text.reserve(message.size());
    for (const QChar c : message) text += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    for (const QString& secret : secrets) {
        if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
    }
    return ShownText(text.simplified());
}

QByteArray PercentEncoded(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

QByteArray Md5Hex(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

TrackingResult FailedAnswer(QString reason) {
    TrackingResult result;
    result.reason = std::move(reason);
    return result;
}

TrackingResult RefusedAnswer(QString reason, QString shownReason) {
    TrackingResult result = FailedAnswer(std::move(reason));
    result.shownReason = std::move(shownReason);
    return result;
}

}  // namespace yjx
