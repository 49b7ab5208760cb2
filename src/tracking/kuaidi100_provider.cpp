#include "tracking/kuaidi100_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

// The classic code of the built-in courier 快递100 names by this code.
std::optional<QString> ClassicCodeOf(const QString& kuaidi100Code) {
    // The couriers 快递100 does not carry have an empty code, which no candidate may match.
    if (kuaidi100Code.isEmpty()) return std::nullopt;
    for (const Courier& courier : CourierTable()) {
        if (courier.kuaidi100Code == kuaidi100Code) return courier.code.toString();
    }
    return std::nullopt;
}

// What the user reads for a detection's returnCode that came without a message: the meanings its
// document gives.
QString DetectionRefusalText(const QString& code) {
    if (code.isEmpty()) return {};
    if (code == QLatin1StringView("601")) return QStringLiteral("快递100 账号未开通单号识别(代码 601)");
    if (code == QLatin1StringView("201")) return QStringLiteral("快递100 认为这不是有效的快递单号(代码 201)");
    return QStringLiteral("快递100 单号识别返回错误(代码 %1)").arg(code);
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

// 快递100's document of 智能单号识别 gives the address
//   http://www.kuaidi100.com/autonumber/auto?num=[单号]&key=[key]
// and the answer: a JSON array of candidates, each with lengthPre (the number's length), comCode
// (快递100's company code) and name; for an error an object such as
//   {"returnCode":"701","message":"key缺失","result":false}
// with the codes 601 "POLL: KEY 已过期" (the account has not been given the detection), 701 the key
// missing and 201 not a valid number.
HttpRequest Kuaidi100Provider::DetectionRequest(const QString& trackingNumber) const {
    HttpRequest request;
    // The key rides in the URL: over HTTPS, as every request to 快递100 goes, and a redirect may only
    // ask the same host again.
    request.url = "https://" + (detectHost_.isEmpty() ? host_ : detectHost_).toUtf8() +
                  "/autonumber/auto?num=" + PercentEncoded(trackingNumber) + "&key=" + PercentEncoded(key_);
    request.headerLines = {"User-Agent: youjixing/1.0", "Accept: application/json"};
    request.redirects = HttpRequest::Redirects::SameHost;
    return request;
}

CourierDetection Kuaidi100Provider::ReadDetectionAnswer(FetchResult received) const {
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    QJsonDocument document;
    {
        QByteArrayView body = received.body;
        if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
        QJsonParseError error{};
        document = QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size()), &error);
    }
    received.body = QByteArray();
    CourierDetection detection;
    if (document.isObject()) {
        const QJsonObject answer = document.object();
        const QString code = TextOf(answer.value(QLatin1StringView("returnCode")));
        const QString message = ServiceMessage(answer.value(QLatin1StringView("message")));
        detection.reason = status + (code.isEmpty() ? QStringLiteral(": an object, not a list of candidates")
                                                    : QStringLiteral(": returnCode ") + code);
        detection.shownReason = message.isEmpty() ? DetectionRefusalText(code) : message;
        return detection;
    }
    if (!IsSuccessStatus(received.status)) {
        detection.reason = status + QStringLiteral(": an error status");
        return detection;
    }
    if (!document.isArray()) {
        detection.reason = status + QStringLiteral(": the answer is not a JSON array");
        return detection;
    }
    const QJsonArray candidates = document.array();
    QStringList others;
    for (const QJsonValue& candidate : candidates) {
        const QString code = candidate.toObject().value(QLatin1StringView("comCode")).toString();
        if (const std::optional<QString> classic = ClassicCodeOf(code)) {
            if (!detection.companyCodes.contains(*classic)) detection.companyCodes.append(*classic);
        } else if (!code.isEmpty()) {
            others.append(code);
        }
    }
    if (candidates.isEmpty())
        detection.reason = status + QStringLiteral(": no candidates");
    else if (detection.companyCodes.isEmpty())
        detection.reason = status + QStringLiteral(": no built-in courier among the candidates: ") +
                           others.join(QLatin1StringView(", "));
    return detection;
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
