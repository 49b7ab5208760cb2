// Whatever a service sends, with whatever status, reading it must neither crash, nor call an answer
// without steps (or with an error status) found, nor show or log a credential, a format character,
// or a second line. A credential is shown when, in the text without invisible characters, in NFKC
// and case folded, a run of 8 of its characters (all of a shorter one) stands, or 8 of the phone
// number's digits stand in the text's digits.
//
// Input: a byte choosing the service, a byte choosing the status, then the body. In the body, '`'
// and three bytes after it stand for part of a credential (which one, in what case and form, where
// it starts, how long), so that echoes whole, in part, in any case, in full-width letters, with
// invisible characters or separators between the characters are easy to reach.
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "platform/http/http_client.h"
#include "platform/text/shown_text.h"
#include "tracking/provider_support.h"
#include "tracking/tracking_provider.h"

namespace {

using yjx::ProviderKind;

// Random-looking, as real ones are; each of them differs from the others in every run of 8.
constexpr char kClassicKey[] = "4E9B2C7A1D6F3085B0C4A7E2D9F16B38";
constexpr char kSecret[] = "b5e81f0c3a7d9246";
constexpr char kCustomer[] = "7A3F09C2E5B14D86A0F7C39E21B5D46F";
constexpr char kKey[] = "Hq4ZtW8pLm2VxR6n";
constexpr char kPhone[] = "13912345670";
const char* const kCredentials[] = {kClassicKey, kSecret, kCustomer, kKey, kPhone};

constexpr long kStatuses[] = {200, 200, 200, 201, 204, 301, 302, 307, 308, 400, 404, 500, 503};

// A credential's characters in one of the forms a service, or someone, could write them in.
QByteArray Written(const QByteArray& part, int form) {
    QString text = QString::fromLatin1(part);
    switch (form) {
        case 1:  // full-width
            for (QChar& c : text) c = QChar(c.unicode() - 0x20 + 0xFF00);
            return text.toUtf8();
        case 2: {  // a variation selector after each character
            QString spread;
            for (const QChar c : text) spread += c + QStringLiteral("\uFE0F");
            return spread.toUtf8();
        }
        case 3: {  // a hyphen after every third character, as phone numbers are written
            QString spread;
            for (qsizetype at = 0; at < text.size(); ++at)
                spread += (at % 3 == 2 ? text.sliced(at, 1) + u'-' : text.sliced(at, 1));
            return spread.toUtf8();
        }
        default:
            return part;
    }
}

QByteArray Expanded(const std::uint8_t* data, std::size_t size) {
    QByteArray body;
    body.reserve(static_cast<qsizetype>(size));
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] != '`' || at + 3 >= size) {
            body += static_cast<char>(data[at]);
            continue;
        }
        const std::uint8_t choice = data[at + 1];
        QByteArray credential(kCredentials[choice % std::size(kCredentials)]);
        if (choice / 5 % 3 == 1) credential = credential.toLower();
        if (choice / 5 % 3 == 2) credential = credential.toUpper();
        const qsizetype start = data[at + 2] % credential.size();
        body += Written(credential.mid(start, data[at + 3] % (credential.size() + 1)), choice / 15 % 4);
        at += 3;
    }
    return body;
}

// The text as the mask's definition reads it.
QString Folded(const QString& text) {
    QString visible;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (!yjx::IsInvisible(c)) visible += text.sliced(at, pair ? 2 : 1);
        if (pair) ++at;
    }
    return visible.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

QString Digits(const QString& folded) {
    QString digits;
    for (const QChar c : folded) {
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    }
    return digits;
}

bool HoldsPartOf(const QString& folded, const QString& credential) {
    const qsizetype run = std::min<qsizetype>(8, credential.size());
    for (qsizetype at = 0; at + run <= credential.size(); ++at) {
        if (folded.contains(QStringView(credential).sliced(at, run))) return true;
    }
    return false;
}

bool HoldsFormatCharacter(const QString& text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t c = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at], text[at + 1]);
        if (QChar::category(c) == QChar::Other_Format) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    yjx::TrackingSettings settings{QStringLiteral("example.test"), QString::fromLatin1(kClassicKey)};
    settings.provider = data[0] % 3 == 0   ? ProviderKind::Classic
                        : data[0] % 3 == 1 ? ProviderKind::IckdSigned
                                           : ProviderKind::Kuaidi100;
    settings.id = QStringLiteral("102030");
    settings.secret = QString::fromLatin1(settings.provider == ProviderKind::Kuaidi100 ? kKey : kSecret);
    settings.customer = QString::fromLatin1(kCustomer);
    settings.phone = QString::fromLatin1(kPhone);
    QStringList credentials;
    bool phone = false;
    switch (settings.provider) {
        case ProviderKind::Classic:
            credentials = {QString::fromLatin1(kClassicKey)};
            break;
        case ProviderKind::IckdSigned:
            credentials = {QString::fromLatin1(kSecret)};
            break;
        case ProviderKind::Kuaidi100:
            credentials = {QString::fromLatin1(kKey), QString::fromLatin1(kCustomer)};
            phone = true;
            break;
    }
    for (QString& credential : credentials) credential = credential.toCaseFolded();

    yjx::FetchResult received;
    received.outcome = yjx::FetchResult::Outcome::Received;
    received.status = kStatuses[data[1] % std::size(kStatuses)];
    // A redirect reaches the reader only when it was not followed: then it has a Location.
    received.redirectRefused = received.status >= 300 && received.status <= 399 && data[1] / 16 % 2 == 0;
    received.body = Expanded(data + 2, size - 2);

    const std::unique_ptr<yjx::TrackingProvider> provider = yjx::MakeTrackingProvider(settings);
    const bool success = received.status >= 200 && received.status <= 299 && !received.redirectRefused;
    const bool refusedRedirect = received.redirectRefused;
    const yjx::TrackingResult result = provider->Read(std::move(received), QStringLiteral("ems"));

    if (result.Found() != !result.steps.isEmpty()) std::abort();
    if (result.Found() && (!success || !result.shownReason.isEmpty() || !result.reason.isEmpty()))
        std::abort();
    if (!result.Found() && result.reason.isEmpty()) std::abort();
    if (refusedRedirect &&
        result.shownReason != QStringLiteral("查询接口要求转到其他地址,为免泄露密钥已拒绝"))
        std::abort();
    QStringList shown;
    for (const QString& line : {result.shownReason, result.reason}) {
        if (line.size() > yjx::kShownCharacters + 1 || line.contains(u'\n') || line.contains(u'\r'))
            std::abort();
        shown << line;
    }
    for (const yjx::TrackingStep& step : result.steps) shown << step.time << step.description;
    const QString phoneDigits = QString::fromLatin1(kPhone);
    for (const QString& text : shown) {
        if (HoldsFormatCharacter(text)) std::abort();
        const QString folded = Folded(text);
        for (const QString& credential : credentials) {
            if (HoldsPartOf(folded, credential)) std::abort();
        }
        if (phone && HoldsPartOf(Digits(folded), phoneDigits)) std::abort();
    }
    return 0;
}
