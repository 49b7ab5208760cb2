// What the services' readers share: the service's words made fit to show, and the signing helpers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/http/http_client.h"
#include "tracking/json_answer.h"
#include "tracking/tracking_result.h"

namespace yjx {

// 2xx: anything else is no answer to show, whatever its body reads as.
bool IsSuccessStatus(long status);

// The second line for an HTTP error that came without the service's own reason.
QString HttpErrorText(long status);

// The second line for an answer without the steps it should hold (`data` that is not an array).
QString UnreadableAnswerText();

// The service's words as one line: format characters (direction marks among them) dropped, control
// characters made blanks, runs of blanks made one. Masking and shortening come after, in FitToShow.
QString ServiceLine(QString text);

// The answer's message as one line when it says more than that all is well; empty otherwise.
QString ServiceMessage(const JsonScalar& message);

// A number, or a string holding one, whose value is zero.
bool IsZero(const JsonScalar& value);

// Replaces, in any letter case, every run of 8 or more consecutive characters of a credential (all
// of a shorter one) with "***": a service that echoes the request, or part of it, must not put a
// credential on screen or in the log.
class CredentialMask {
public:
    explicit CredentialMask(const QStringList& credentials);

    // Whether it changed the text.
    bool Apply(QString& text) const;

private:
    struct Credential {
        qsizetype length = 0;
        qsizetype shortestRun = 0;
        QHash<char16_t, QList<qsizetype>> positions;  // of each (case-folded) character
    };
    QList<Credential> credentials_;
    std::vector<bool> held_;  // by any credential, case-folded
    qsizetype shortestRun_ = 0;
};

// The one way from what a service sent to what is shown and logged: in every step's time and
// description format characters dropped and credentials masked; both reasons made one line,
// masked, and then shortened as ShownText shortens.
TrackingResult FitToShow(TrackingResult result, const QStringList& credentials);

// RFC 3986 percent-encoding of the text's UTF-8: unreserved characters stay, every other byte is %XX.
QByteArray PercentEncoded(const QString& text);

// Lower-case hex MD5 of the bytes.
QByteArray Md5Hex(QByteArrayView bytes);

// A failed result whose reason is for logs alone.
TrackingResult FailedAnswer(QString reason);

// A JSON service's answer with these top-level fields; when the body is not one JSON object,
// nothing, and `failed` says so (with the HTTP status for an error page). The body is let go.
std::optional<JsonAnswer> ReadServiceAnswer(FetchResult& received,
                                            std::initializer_list<QLatin1StringView> fields,
                                            TrackingResult& failed);
// A failed result that tells the user why.
TrackingResult RefusedAnswer(QString reason, QString shownReason);

}  // namespace yjx
