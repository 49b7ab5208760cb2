#include "tracking/ickd_signed_provider.h"

#include "platform/text/codec.h"
#include "tracking/provider_support.h"

namespace yjx {

Text IckdSignedProvider::Name() const {
    return Gbk("爱查快递");
}

HttpRequest IckdSignedProvider::BuildRequest(const std::string& companyCode, const Text& trackingNumber,
                                             std::int64_t unixTime) const {
    // The number goes out as UTF-8 (the answer is asked for in UTF-8 too) and is signed as sent.
    const std::string number = GbkToUtf8(trackingNumber);
    const std::string timestamp = std::to_string(unixTime);
    HttpRequest request;
    // The fields in the order of the document's URL template.
    request.url = "https://" + host_ + "/?id=" + PercentEncoded(id_) +
                  "&sign=" + Md5Hex(secret_ + number + timestamp) + "&com=" + PercentEncoded(companyCode) +
                  "&nu=" + PercentEncoded(number) + "&format=json&timestamp=" + timestamp + "&encode=utf8";
    request.headerLines = {"User-Agent: youjixing/1.0", "Accept: application/json"};
    return request;
}

Text IckdSignedProvider::ErrorText(long long errCode) {
    switch (errCode) {
        case 1:
            return Gbk("单号不存在");
        case 2:
            return Gbk("验证码错误(id 或 secret 不正确)");
        case 3:
            return Gbk("链接查询服务器失败");
        case 4:
            return Gbk("程序内部错误");
        case 5:
            return Gbk("程序执行错误");
        case 6:
            return Gbk("快递单号格式错误");
        case 7:
            return Gbk("快递公司错误");
        case 10:
            return Gbk("未知错误");
        case 20:
            return Gbk("API错误");
        case 21:
            return Gbk("API被禁用");
        case 22:
            return Gbk("API查询量耗尽");
        default:
            return {};
    }
}

TrackingResult IckdSignedProvider::ReadAnswer(FetchResult received) const {
    const std::string status = "HTTP " + std::to_string(received.status);
    const std::optional<QJsonObject> answer = JsonObjectOf(received.body);
    if (!answer) return FailedAnswer(status + ": the answer is not a JSON object");
    const QString message = StringField(*answer, "message");
    const long long errCode = IntegerField(*answer, "errCode", 0);
    if (errCode != 0) {
        Text shown = ErrorText(errCode);
        if (shown.empty()) shown = ShownServiceText(message, {secret_});
        if (shown.empty()) shown = Gbk("查询接口返回错误(代码 ") + std::to_string(errCode) + ")";
        return RefusedAnswer(status + ": errCode " + std::to_string(errCode), std::move(shown));
    }
    TrackingResult result;
    AppendSteps(*answer, result);
    // status 0 is a failed query even without an error code.
    if (IntegerField(*answer, "status", -1) == 0 || result.steps.empty()) {
        Text shown = ShownServiceText(message, {secret_});
        if (shown.empty() && IntegerField(*answer, "status", -1) != 0) shown = Gbk("暂无物流信息");
        return RefusedAnswer(status + ": no steps", std::move(shown));
    }
    result.outcome = TrackingResult::Outcome::Found;
    return result;
}

}  // namespace yjx
