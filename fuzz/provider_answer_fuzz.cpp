// Whatever a service sends, with whatever status, reading it must neither crash, nor call an answer
// without steps (or with an error status) found, nor show or log any run of 8 or more characters of
// a credential in any letter case, a format character, or a second line. The JSON reader, where
// Qt's reader takes the same body, must read it as Qt's does.
//
// Input: a byte choosing the service, a byte choosing the status, then the body. In the body, '`'
// and three bytes after it stand for part of a credential (which one and in what case, where it
// starts, how long), so that echoes whole, in part, in pieces and in any case are easy to reach.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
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
#include "tracking/json_answer.h"
#include "tracking/tracking_provider.h"

namespace {

using yjx::JsonScalar;
using yjx::ProviderKind;

// Random-looking, as real ones are; each of them differs from the others in every run of 8.
constexpr char kClassicKey[] = "4E9B2C7A1D6F3085B0C4A7E2D9F16B38";
constexpr char kSecret[] = "b5e81f0c3a7d9246";
constexpr char kCustomer[] = "7A3F09C2E5B14D86A0F7C39E21B5D46F";
constexpr char kKey[] = "Hq4ZtW8pLm2VxR6n";
const char* const kCredentials[] = {kClassicKey, kSecret, kCustomer, kKey};

constexpr long kStatuses[] = {200, 200, 200, 201, 204, 301, 302, 307, 308, 400, 404, 500, 503};

QByteArray Expanded(const std::uint8_t* data, std::size_t size) {
    QByteArray body;
    body.reserve(static_cast<qsizetype>(size));
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] != '`' || at + 3 >= size) {
            body += static_cast<char>(data[at]);
            continue;
        }
        const std::uint8_t choice = data[at + 1];
        QByteArray credential(kCredentials[choice % 4]);
        if (choice / 4 % 3 == 1) credential = credential.toLower();
        if (choice / 4 % 3 == 2) credential = credential.toUpper();
        const qsizetype start = data[at + 2] % credential.size();
        body += credential.mid(start, data[at + 3] % (credential.size() + 1));
        at += 3;
    }
    return body;
}

bool HoldsPartOf(const QString& text, QLatin1StringView credential) {
    const qsizetype run = std::min<qsizetype>(8, credential.size());
    for (qsizetype at = 0; at + run <= credential.size(); ++at) {
        if (text.contains(credential.sliced(at, run), Qt::CaseInsensitive)) return true;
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

JsonScalar::Kind KindOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return JsonScalar::Kind::String;
        case QJsonValue::Double:
            return JsonScalar::Kind::Number;
        case QJsonValue::Bool:
            return value.toBool() ? JsonScalar::Kind::True : JsonScalar::Kind::False;
        case QJsonValue::Null:
            return JsonScalar::Kind::Null;
        case QJsonValue::Array:
            return JsonScalar::Kind::Array;
        case QJsonValue::Object:
            return JsonScalar::Kind::Object;
        default:
            return JsonScalar::Kind::Absent;
    }
}

// Qt's reader drops a U+FEFF that starts a string without escapes and keeps it in one with them;
// the program keeps it, and drops it with the other format characters before showing anything.
bool SameString(QString read, QString document) {
    return read.remove(QChar(0xFEFF)) == document.remove(QChar(0xFEFF));
}

// A value the reader kept against the one Qt's document holds; numbers by value, since the
// document does not keep how they were written.
bool Same(const JsonScalar& read, const QJsonValue& value) {
    if (read.kind != KindOf(value)) return false;
    if (value.isString()) return SameString(read.text, value.toString());
    if (value.isDouble()) return read.text.toDouble() == value.toDouble();
    return read.text.isEmpty();
}

bool SameText(const QString& read, const QJsonValue& value) {
    if (value.isString()) return SameString(read, value.toString());
    if (value.isDouble()) return read.toDouble() == value.toDouble();
    return read.isEmpty();
}

void CompareWithQt(const QByteArray& body) {
    const QLatin1StringView fields[] = {QLatin1StringView("message"), QLatin1StringView("errCode"),
                                        QLatin1StringView("result")};
    const std::optional<yjx::JsonAnswer> answer =
        yjx::ReadJsonAnswer(body, {fields[0], fields[1], fields[2]});
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body, &error);
    if (!answer || error.error != QJsonParseError::NoError) return;
    if (!document.isObject()) std::abort();
    const QJsonObject object = document.object();
    for (const QLatin1StringView field : fields) {
        if (!Same(answer->Field(field), object.value(field))) std::abort();
    }
    const QJsonValue data = object.value(QLatin1StringView("data"));
    if (answer->dataKind != KindOf(data)) std::abort();
    const auto hasText = [](const QJsonValue& value) {
        return value.isDouble() || (value.isString() && !value.toString().isEmpty());
    };
    qsizetype next = 0;
    for (const QJsonValue& item : data.toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject step = item.toObject();
        QJsonValue time = step.value(QLatin1StringView("time"));
        if (!hasText(time)) time = step.value(QLatin1StringView("ftime"));
        const QJsonValue context = step.value(QLatin1StringView("context"));
        if (!hasText(time) && !hasText(context)) continue;
        if (next == answer->steps.size()) std::abort();
        const yjx::TrackingStep& read = answer->steps[next++];
        if (!SameText(read.time, time) || !SameText(read.description, context)) std::abort();
    }
    if (next != answer->steps.size()) std::abort();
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
    QList<QLatin1StringView> credentials;
    switch (settings.provider) {
        case ProviderKind::Classic:
            credentials = {QLatin1StringView(kClassicKey)};
            break;
        case ProviderKind::IckdSigned:
            credentials = {QLatin1StringView(kSecret)};
            break;
        case ProviderKind::Kuaidi100:
            credentials = {QLatin1StringView(kKey), QLatin1StringView(kCustomer)};
            break;
    }

    yjx::FetchResult received;
    received.outcome = yjx::FetchResult::Outcome::Received;
    received.status = kStatuses[data[1] % std::size(kStatuses)];
    // A redirect reaches the reader only when it was not followed: then it has a Location.
    received.redirectRefused = received.status >= 300 && received.status <= 399 && data[1] / 16 % 2 == 0;
    received.body = Expanded(data + 2, size - 2);
    if (settings.provider != ProviderKind::Classic && received.body.size() < 4096)
        CompareWithQt(received.body);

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
    for (const QString& text : shown) {
        if (HoldsFormatCharacter(text)) std::abort();
        for (const QLatin1StringView credential : credentials) {
            if (HoldsPartOf(text, credential)) std::abort();
        }
    }
    return 0;
}
