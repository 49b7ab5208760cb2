#include "tracking/kuaidi100_provider.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "tracking/courier_table.h"
#include "tracking/parcel_state.h"
#include "tracking/provider_support.h"

namespace yjx {
namespace {

// The couriers whose numbers 快递100's real-time query takes only with the sender's or receiver's
// phone number (or its last four digits).
bool AsksForPhone(const QString& companyCode) {
    return companyCode == QLatin1StringView("shunfeng") || companyCode == QLatin1StringView("zhongtong");
}

}  // namespace

QString Kuaidi100Provider::Name() const {
    return QStringLiteral("快递100");
}

std::optional<QString> Kuaidi100Provider::CompanyCode(const QString& classicCode) const {
    for (const Courier& courier : CourierTable()) {
        if (courier.code == classicCode) {
            if (courier.kuaidi100Code.isEmpty()) break;
            return courier.kuaidi100Code.toString();
        }
    }
    return std::nullopt;
}

HttpRequest Kuaidi100Provider::BuildRequest(const QString& companyCode, const QString& trackingNumber,
                                            std::int64_t) const {
    // Oldest step first, as the classic service answers: the list scrolls to the latest.
    QJsonObject fields{{QStringLiteral("com"), companyCode},
                       {QStringLiteral("num"), trackingNumber},
                       {QStringLiteral("order"), QStringLiteral("asc")}};
    // A phone number is personal: only the couriers that need it are told it.
    if (!phone_.isEmpty() && AsksForPhone(companyCode)) fields.insert(QStringLiteral("phone"), phone_);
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

CredentialSet Kuaidi100Provider::Credentials() const {
    // A phone number is the user's own: echoed back, however written, it is never shown.
    return {{key_, customer_}, {phone_}};
}

QString Kuaidi100Provider::FailureAdvice(const QString& companyCode) const {
    if (!phone_.isEmpty() || !AsksForPhone(companyCode)) return {};
    return QStringLiteral(
        "快递100 查询顺丰和中通的单号需要手机号:请在 youjixing.ini 的 [tracking] 中设置 phone "
        "(收件人或寄件人的手机号,或其后四位)");
}

TrackingResult Kuaidi100Provider::ReadAnswer(FetchResult received) const {
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    const bool success = IsSuccessStatus(received.status);
    TrackingResult failed;
    const std::optional<QJsonObject> answer = ReadServiceAnswer(received, failed);
    if (!answer) return failed;
    const QString message = ServiceMessage(answer->value(QLatin1StringView("message")));
    const QString code = TextOf(answer->value(QLatin1StringView("returnCode")));
    // A refusal carries "result": false and a returnCode; a found parcel carries neither.
    if (!code.isEmpty() || answer->value(QLatin1StringView("result")) == QJsonValue(false)) {
        QString shown = message;
        if (shown.isEmpty())
            shown = code.isEmpty() ? QStringLiteral("查询接口返回错误")
                                   : QStringLiteral("查询接口返回错误(代码 %1)").arg(code);
        return RefusedAnswer(status + QStringLiteral(": returnCode ") + code, shown);
    }
    if (!success)
        return RefusedAnswer(status + QStringLiteral(": an error status"),
                             message.isEmpty() ? HttpErrorText(received.status) : message);
    const QJsonValue data = answer->value(QLatin1StringView("data"));
    QList<TrackingStep> steps = StepsOf(data);
    if (steps.isEmpty()) {
        const bool array = data.isArray();
        QString shown = message;
        if (shown.isEmpty()) shown = array ? QStringLiteral("暂无物流信息") : UnreadableAnswerText();
        return RefusedAnswer(
            status + (array ? QStringLiteral(": no steps") : QStringLiteral(": no data array")), shown);
    }
    TrackingResult found;
    found.outcome = TrackingResult::Outcome::Found;
    found.steps = std::move(steps);
    found.state = Kuaidi100State(answer->value(QLatin1StringView("state")));
    return found;
}

}  // namespace yjx
