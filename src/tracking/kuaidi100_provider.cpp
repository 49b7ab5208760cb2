#include "tracking/kuaidi100_provider.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "tracking/provider_support.h"

namespace yjx {

QString Kuaidi100Provider::Name() const {
    return QStringLiteral("快递100");
}

std::optional<QString> Kuaidi100Provider::CompanyCode(const QString& classicCode) const {
    QString code = Kuaidi100CompanyCode(classicCode);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

HttpRequest Kuaidi100Provider::BuildRequest(const QString& companyCode, const QString& trackingNumber,
                                            std::int64_t) const {
    // Oldest step first, as the classic service answers: the list scrolls to the latest.
    const QJsonObject fields{{QStringLiteral("com"), companyCode},
                             {QStringLiteral("num"), trackingNumber},
                             {QStringLiteral("order"), QStringLiteral("asc")}};
    const QByteArray param = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "https://" + host_.toUtf8() + "/poll/query.do";
    request.headerLines = {"User-Agent: youjixing/1.0", "Accept: application/json",
                           "Content-Type: application/x-www-form-urlencoded"};
    request.body = "customer=" + PercentEncoded(customer_) +
                   "&sign=" + Md5Hex(param + key_.toUtf8() + customer_.toUtf8()).toUpper() +
                   "&param=" + param.toPercentEncoding();
    return request;
}

TrackingResult Kuaidi100Provider::ReadAnswer(const FetchResult& received) const {
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    const std::optional<QJsonObject> answer = JsonObjectOf(received.body);
    if (!answer) return FailedAnswer(status + QStringLiteral(": the answer is not a JSON object"));
    const QStringList secrets{key_, customer_};
    const QString message = StringField(*answer, "message");
    const QString returnCode = StringField(*answer, "returnCode");
    const QJsonValue result = answer->value(QLatin1StringView("result"));
    // A refusal carries "result": false and a returnCode; a found parcel carries neither.
    if (!returnCode.isEmpty() || (result.isBool() && !result.toBool())) {
        // The code is the service's text too: masked (before it is cut, so that no part of a
        // credential is left) and kept short, on screen and in the log.
        const QString code = ShownServiceText(returnCode, secrets).left(20);
        QString shown = ShownServiceText(message, secrets);
        if (shown.isEmpty()) shown = QStringLiteral("查询接口返回错误(代码 %1)").arg(code);
        return RefusedAnswer(status + QStringLiteral(": returnCode ") + code, shown);
    }
    TrackingResult found;
    found.steps = JsonSteps(*answer);
    if (found.steps.isEmpty()) {
        QString shown = message.compare(QLatin1StringView("ok"), Qt::CaseInsensitive) == 0
                            ? QString()
                            : ShownServiceText(message, secrets);
        if (shown.isEmpty()) shown = QStringLiteral("暂无物流信息");
        return RefusedAnswer(status + QStringLiteral(": no steps"), shown);
    }
    found.outcome = TrackingResult::Outcome::Found;
    return found;
}

}  // namespace yjx
