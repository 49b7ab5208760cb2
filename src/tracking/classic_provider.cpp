#include "tracking/classic_provider.h"

#include "platform/text/gbk.h"
#include "tracking/classic_answer.h"
#include "tracking/provider_support.h"

namespace yjx {

QByteArray ClassicQueryUrl(const QString& host, const QString& accessKey, const QString& companyCode,
                           const QString& trackingNumber) {
    // A typed '%' is a percent sign: sent bare, the service would read it and the two characters
    // after it as an escape, and "a%20b" would reach it as "a b".
    QString number = trackingNumber;
    number.replace(u'%', QStringLiteral("%25"));
    // Each step works on the result of the one before.
    QString target = QStringLiteral("/?com=[com]&nu=[nu]&id=[id]&type=text");
    target.replace(QStringLiteral("[com]"), companyCode);
    target.replace(QStringLiteral("[nu]"), number);
    target.replace(QStringLiteral("[id]"), accessKey);
    return gbk::Encode(QString(QStringLiteral("http://") + host + target));
}

QString ClassicProvider::Name() const {
    return QStringLiteral("爱查快递");
}

// The request the program has always sent: the service has only ever been asked with these five
// header lines, the Referer naming the URL as it goes out.
HttpRequest ClassicProvider::BuildRequest(const QString& companyCode, const QString& trackingNumber,
                                          std::int64_t) const {
    HttpRequest request;
    request.url = ClassicQueryUrl(host_, accessKey_, companyCode, trackingNumber);
    request.headerLines = {
        "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727) CometHTTP",
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
        "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*",
        "Referer: " + RequestUrl(request.url),
        "Accept-Language: zh-cn",
        "Accept-Encoding: gzip, deflate",
    };
    // The URL holds the key: a redirect may only ask the same host again.
    request.redirects = HttpRequest::Redirects::SameHost;
    return request;
}

// An error status fails however the page reads: a proxy's or server's error page can happen to be
// lines of two blanks each. The plain-text answer has no reason to show.
TrackingResult ClassicProvider::ReadAnswer(FetchResult received) const {
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    if (!IsSuccessStatus(received.status)) return FailedAnswer(status + QStringLiteral(": an error status"));
    std::optional<QList<TrackingStep>> steps = ReadClassicAnswer(received.body);
    received.body = QByteArray();
    if (!steps) return FailedAnswer(status + QStringLiteral(": the answer is not lines of steps"));
    TrackingResult result;
    result.outcome = TrackingResult::Outcome::Found;
    result.steps = std::move(*steps);
    return result;
}

}  // namespace yjx
