/*
 * Builds a signed HTTPS request for 爱查快递's query and turns its JSON answer into a TrackingResult.
 * ReadAnswer tries, in order, the service's errCode, the HTTP status, the `status` field and the
 * `data` array; only an answer that passes all four is Found. The text shown on a refusal comes
 * first from the documented errCode table, then from the service's message, then from a generic
 * text.
 */
#include "tracking/ickd_signed_provider.h"

#include "tracking/parcel_state.h"
#include "tracking/provider_support.h"

namespace yjx {
namespace {

// The documented meaning of an errCode; empty for one the document does not list.
QString ErrorText(long long errCode) {
    switch (errCode) {
        case 1:
            return QStringLiteral("单号不存在");
        case 2:
            return QStringLiteral("验证码错误(id 或 secret 不正确)");
        case 3:
            return QStringLiteral("链接查询服务器失败");
        case 4:
            return QStringLiteral("程序内部错误");
        case 5:
            return QStringLiteral("程序执行错误");
        case 6:
            return QStringLiteral("快递单号格式错误");
        case 7:
            return QStringLiteral("快递公司错误");
        case 10:
            return QStringLiteral("未知错误");
        case 20:
            return QStringLiteral("API错误");
        case 21:
            return QStringLiteral("API被禁用");
        case 22:
            return QStringLiteral("API查询量耗尽");
        // A code not in the table, such as 8, 9 or a negative one, gives empty, so ReadAnswer
        // falls back to the service's message and then to its generic text.
        default:
            return {};
    }
}

}  // namespace

QString IckdSignedProvider::Name() const {
    return QStringLiteral("爱查快递");
}

HttpRequest IckdSignedProvider::BuildRequest(const QString& companyCode, const QString& trackingNumber,
                                             std::int64_t unixTime) const {
    // The number goes out as UTF-8 (the answer is asked for in UTF-8 too) and is signed as sent.
    const QByteArray timestamp = QByteArray::number(unixTime);
    // The one `timestamp` goes into both the sign and the timestamp field. The sign covers the
    // number's raw UTF-8, not its percent-encoded form, so the service must decode `nu` before it
    // can check the sign.
    HttpRequest request;
    // The fields in the order of the document's URL template.
    request.url = "https://" + host_.toUtf8() + "/?id=" + PercentEncoded(id_) +
                  "&sign=" + Md5Hex(secret_.toUtf8() + trackingNumber.toUtf8() + timestamp) +
                  "&com=" + PercentEncoded(companyCode) + "&nu=" + PercentEncoded(trackingNumber) +
                  "&format=json&timestamp=" + timestamp + "&encode=utf8";
    request.headerLines = {"User-Agent: youjixing/1.0", "Accept: application/json"};
    return request;
}

TrackingResult IckdSignedProvider::ReadAnswer(FetchResult received) const {
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    const bool success = IsSuccessStatus(received.status);
    TrackingResult unread;
    // When the body cannot be read, the result ReadServiceAnswer put in `unread` is what is
    // returned.
    const std::optional<QJsonObject> answer = ReadServiceAnswer(received, unread);
    if (!answer) return unread;
    const QString message = ServiceMessage(answer->value(QLatin1StringView("message")));
    const QJsonValue errCode = answer->value(QLatin1StringView("errCode"));
    const QString code = TextOf(errCode);
    // Any code but zero is an error.
    if (!code.trimmed().isEmpty() && !IsZero(errCode)) {
        // errCode is checked before the HTTP status, so an error status that carries a code is
        // explained by that code. Example: "7" gives 快递公司错误; "99" has no table entry and falls to
        // `message`, else to the generic text with 99; a non-integral "x" skips the table.
        bool integral = false;
        const long long number = code.trimmed().toLongLong(&integral);
        QString shown = integral ? ErrorText(number) : QString();
        if (shown.isEmpty()) shown = message;
        if (shown.isEmpty()) shown = QStringLiteral("查询接口返回错误(代码 %1)").arg(code);
        return RefusedAnswer(status + QStringLiteral(": errCode ") + code, shown);
    }
    if (!success)
        return RefusedAnswer(status + QStringLiteral(": an error status"),
                             message.isEmpty() ? HttpErrorText(received.status) : message);
    // status 0 is a failed query even without an error code.
    const bool failed = IsZero(answer->value(QLatin1StringView("status")));
    const QJsonValue data = answer->value(QLatin1StringView("data"));
    QList<TrackingStep> steps = StepsOf(data);
    // A zero `status` with no message leaves `shown` empty. A nonzero one with no steps says there
    // is no tracking yet when `data` was an array, and that the answer could not be read
    // otherwise.
    if (failed || steps.isEmpty()) {
        const bool array = data.isArray();
        QString shown = message;
        if (shown.isEmpty() && !failed)
            shown = array ? QStringLiteral("暂无物流信息") : UnreadableAnswerText();
        return RefusedAnswer(
            status + (array ? QStringLiteral(": no steps") : QStringLiteral(": no data array")), shown);
    }
    TrackingResult result;
    result.outcome = TrackingResult::Outcome::Found;
    result.steps = std::move(steps);
    result.state = IckdState(answer->value(QLatin1StringView("status")));
    return result;
}

}  // namespace yjx
