#include "tracking/kuaidi100_provider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>

#include "platform/text/codec.h"
#include "tracking/provider_support.h"

namespace yjx {

Text Kuaidi100Provider::Name() const {
    return Gbk("快递100");
}

std::optional<std::string> Kuaidi100Provider::CompanyCode(const Text& classicCode) const {
    std::string code = Kuaidi100CompanyCode(classicCode);
    if (code.empty()) return std::nullopt;
    return code;
}

HttpRequest Kuaidi100Provider::BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                                            std::int64_t) const {
    // Oldest step first, as the classic service answers: the list scrolls to the latest.
    const QJsonObject fields{{QStringLiteral("com"), QString::fromStdString(companyCode)},
                             {QStringLiteral("num"), ToQString(trackingNumber)},
                             {QStringLiteral("order"), QStringLiteral("asc")}};
    const std::string param = QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString();
    std::string sign = Md5Hex(param + key_ + customer_);
    std::transform(sign.begin(), sign.end(), sign.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "https://" + host_ + "/poll/query.do";
    request.headerLines = {"User-Agent: youjixing/1.0", "Accept: application/json",
                           "Content-Type: application/x-www-form-urlencoded"};
    request.body =
        "customer=" + PercentEncoded(customer_) + "&sign=" + sign + "&param=" + PercentEncoded(param);
    return request;
}

TrackingResult Kuaidi100Provider::ReadAnswer(FetchResult received) const {
    const std::string status = "HTTP " + std::to_string(received.status);
    const std::optional<QJsonObject> answer = JsonObjectOf(received.body);
    if (!answer) return FailedAnswer(status + ": the answer is not a JSON object");
    const QString message = StringField(*answer, "message");
    const QString returnCode = StringField(*answer, "returnCode");
    const QJsonValue result = answer->value(QLatin1String("result"));
    // A refusal carries "result": false and a returnCode; a found parcel carries neither.
    if (!returnCode.isEmpty() || (result.isBool() && !result.toBool())) {
        Text shown = ShownServiceText(message, {key_, customer_});
        // The code is the service's text too: masked and kept short like the message.
        if (shown.empty())
            shown = Gbk("查询接口返回错误(代码 ") + ShownServiceText(returnCode.left(20), {key_, customer_}) +
                    ")";
        return RefusedAnswer(status + ": returnCode " + returnCode.toStdString(), std::move(shown));
    }
    TrackingResult found;
    AppendSteps(*answer, found);
    if (found.steps.empty()) {
        Text shown = message.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0
                         ? Text()
                         : ShownServiceText(message, {key_, customer_});
        return RefusedAnswer(status + ": no steps", shown.empty() ? Gbk("暂无物流信息") : std::move(shown));
    }
    found.outcome = TrackingResult::Outcome::Found;
    return found;
}

}  // namespace yjx
