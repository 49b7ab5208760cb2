// What the services' readers share: the JSON answer and its steps, the service's words made fit to
// show, and the signing helpers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

#include "platform/http/http_client.h"
#include "tracking/tracking_provider.h"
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

// A string's text, or a number written the shortest way that reads back the same; empty for
// anything else.
QString TextOf(const QJsonValue& value);

// The answer's message as one line when it says more than that all is well; empty otherwise.
QString ServiceMessage(const QJsonValue& message);

// A number, or a string holding one, whose value is zero.
bool IsZero(const QJsonValue& value);

// Whether a character is invisible: Unicode's default-ignorable code points and the format
// characters (Cf). Dropped from between a credential's characters, they would hide it.
bool IsInvisible(char32_t c);

// Finds credentials the way a reader would see them: over a copy of the text without invisible
// characters, in compatibility form (NFKC: full-width letters are letters) and case folded, each
// run of 8 characters of a credential (all of a shorter one) is looked for; a phone number's digits
// are looked for in the text's digits, whatever stands between them. The matching part of the text
// as it was, invisible characters inside it included, becomes "***".
class CredentialMask {
public:
    explicit CredentialMask(const QStringList& credentials, const QStringList& phones = {});

    // Whether it changed the text.
    bool Apply(QString& text) const;
    // Whether Apply would find something to mask in the text.
    bool Finds(const QString& text) const;

private:
    // Whether a text folded as the pieces are holds one of them.
    bool Holds(const QString& folded) const;

    QStringList pieces_;       // folded, each looked for whole
    QStringList phonePieces_;  // digits
};

// The one way from what a service sent to what is shown and logged: in every step's time and
// description format characters dropped and credentials masked; both reasons made one line,
// masked, and then shortened as ShownText shortens.
TrackingResult FitToShow(TrackingResult result, const CredentialSet& credentials);

// RFC 3986 percent-encoding of the text's UTF-8: unreserved characters stay, every other byte is %XX.
QByteArray PercentEncoded(const QString& text);

// Lower-case hex MD5 of the bytes.
QByteArray Md5Hex(QByteArrayView bytes);

// A failed result whose reason is for logs alone.
TrackingResult FailedAnswer(QString reason);

// A failed result that tells the user why.
TrackingResult RefusedAnswer(QString reason, QString shownReason);

// A JSON service's answer. When the body (after an optional UTF-8 BOM) is not one JSON object,
// nothing, and `failed` says so (with the HTTP status for an error page). The body is let go.
std::optional<QJsonObject> ReadServiceAnswer(FetchResult& received, TrackingResult& failed);

// The steps of an answer's `data` array: each object's `time` (or `ftime` when `time` is empty)
// and `context`, each a string or a number as written; elements with neither are skipped.
QList<TrackingStep> StepsOf(const QJsonValue& data);

}  // namespace yjx
