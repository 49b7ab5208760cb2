#include "tracking/provider_support.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <algorithm>
#include <vector>

#include "platform/text/shown_text.h"

namespace yjx {
namespace {

constexpr qsizetype kMaskedRun = 8;
// Fewer digits than this are the last four of a phone number, which the service asks for: four
// digits stand in every date, time and parcel number, and on their own tell nobody the number.
constexpr qsizetype kShortestPhone = 7;

struct CodePoints {
    char32_t first, last;
};

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties.txt): shown as nothing at all.
constexpr CodePoints kDefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// A text as the mask searches it, and where each of its units came from.
struct Folded {
    QString text;
    // For each unit of `text`, where the characters it was folded from start in the original.
    std::vector<qint32> from;

    // Where the original characters of units [first, last] end: at the start of the next group
    // of characters that was folded apart from them, or at the end of the original.
    qsizetype End(qsizetype last, qsizetype originalSize) const {
        for (qsizetype k = last + 1; k < text.size(); ++k) {
            if (from[static_cast<std::size_t>(k)] != from[static_cast<std::size_t>(last)])
                return from[static_cast<std::size_t>(k)];
        }
        return originalSize;
    }
};

// Without invisible characters, in NFKC and case folded. A character is folded together with the
// combining marks after it, so that NFKC composes them as it would in the whole text.
Folded Fold(QStringView text) {
    Folded folded;
    folded.text.reserve(text.size());
    folded.from.reserve(static_cast<std::size_t>(text.size()));
    QString group;
    qsizetype groupStart = 0;
    const auto flush = [&] {
        if (group.isEmpty()) return;
        const QString part = group.normalized(QString::NormalizationForm_KC).toCaseFolded();
        folded.text += part;
        folded.from.insert(folded.from.end(), static_cast<std::size_t>(part.size()),
                           static_cast<qint32>(groupStart));
        group.clear();
    };
    for (qsizetype at = 0, units = 1; at < text.size(); at += units) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        units = pair ? 2 : 1;
        const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (IsInvisible(c)) continue;
        if (group.isEmpty() || QChar::combiningClass(c) == 0) {
            flush();
            groupStart = at;
        }
        group += text.sliced(at, units);
    }
    flush();
    return folded;
}

// Runs of kMaskedRun units (all of a shorter text), each to be looked for on its own.
void AddPieces(QStringList& pieces, const QString& text) {
    if (text.isEmpty()) return;
    const qsizetype run = std::min(kMaskedRun, text.size());
    for (qsizetype at = 0; at + run <= text.size(); ++at) pieces.append(text.sliced(at, run));
}

// The decimal digits of a folded text, as ASCII digits, and where each stands in it.
QString DigitsOf(QStringView folded, std::vector<qint32>* at = nullptr) {
    QString digits;
    for (qsizetype k = 0; k < folded.size(); ++k) {
        if (!folded[k].isDigit()) continue;
        digits += QChar(u'0' + folded[k].digitValue());
        if (at) at->push_back(static_cast<qint32>(k));
    }
    return digits;
}

}  // namespace

bool IsSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

QString HttpErrorText(long status) {
    return QStringLiteral("查询接口出错(HTTP %1)").arg(status);
}

QString UnreadableAnswerText() {
    return QStringLiteral("查询接口的回答无法识别");
}

QString ServiceLine(QString text) {
    text = WithoutFormatCharacters(text);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = u' ';
    }
    return std::move(text).simplified();
}

QString TextOf(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return {};
}

QString ServiceMessage(const QJsonValue& message) {
    QString line = ServiceLine(TextOf(message));
    if (line.compare(QLatin1StringView("ok"), Qt::CaseInsensitive) == 0) return {};
    return line;
}

bool IsZero(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble() == 0;
    if (!value.isString()) return false;
    const QString text = value.toString().trimmed();
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    bool digits = false;
    bool dot = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'0') {
            digits = true;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    // Zero times any power of ten is zero: what follows need only be an exponent.
    if (at == text.size()) return true;
    if (text[at] != u'e' && text[at] != u'E') return false;
    ++at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    if (at == text.size()) return false;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') return false;
    }
    return true;
}

bool IsInvisible(char32_t c) {
    if (c < kDefaultIgnorable[0].first) return false;  // nothing below U+00AD is either
    if (QChar::category(c) == QChar::Other_Format) return true;
    return std::any_of(std::begin(kDefaultIgnorable), std::end(kDefaultIgnorable),
                       [c](const CodePoints& range) { return c >= range.first && c <= range.last; });
}

CredentialMask::CredentialMask(const QStringList& credentials, const QStringList& phones) {
    for (const QString& credential : credentials) AddPieces(pieces_, Fold(credential).text);
    for (const QString& phone : phones) {
        const QString digits = DigitsOf(Fold(phone).text);
        if (digits.size() >= kShortestPhone) AddPieces(phonePieces_, digits);
    }
    pieces_.removeDuplicates();
    phonePieces_.removeDuplicates();
}

bool CredentialMask::Holds(const QString& folded) const {
    for (const QString& piece : pieces_) {
        if (folded.contains(piece)) return true;
    }
    if (phonePieces_.isEmpty()) return false;
    const QString digits = DigitsOf(folded);
    return std::any_of(phonePieces_.begin(), phonePieces_.end(),
                       [&](const QString& piece) { return digits.contains(piece); });
}

bool CredentialMask::Finds(const QString& text) const {
    if ((pieces_.isEmpty() && phonePieces_.isEmpty()) || text.isEmpty()) return false;
    return Holds(
        WithoutCharacters(text, IsInvisible).normalized(QString::NormalizationForm_KC).toCaseFolded());
}

bool CredentialMask::Apply(QString& text) const {
    // Most texts hold no credential. Folded as a whole, a text says so at a tenth of the cost of the
    // fold character by character, which is needed only to find what to mask in the original.
    if (!Finds(text)) return false;
    const Folded folded = Fold(text);
    std::vector<bool> masked(static_cast<std::size_t>(folded.text.size()), false);
    const auto mark = [&](qsizetype first, qsizetype last) {
        std::fill(masked.begin() + first, masked.begin() + last + 1, true);
    };
    bool any = false;
    for (const QString& piece : pieces_) {
        for (qsizetype at = folded.text.indexOf(piece); at >= 0; at = folded.text.indexOf(piece, at + 1)) {
            mark(at, at + piece.size() - 1);
            any = true;
        }
    }
    if (!phonePieces_.isEmpty()) {
        std::vector<qint32> digitAt;
        const QString digits = DigitsOf(folded.text, &digitAt);
        for (const QString& piece : phonePieces_) {
            for (qsizetype at = digits.indexOf(piece); at >= 0; at = digits.indexOf(piece, at + 1)) {
                // Whatever stands between the digits goes with them.
                mark(digitAt[static_cast<std::size_t>(at)],
                     digitAt[static_cast<std::size_t>(at + piece.size() - 1)]);
                any = true;
            }
        }
    }
    if (!any) return false;

    // Each run of masked units becomes one "***" in place of the original characters it came from;
    // a run that starts in the characters the one before ended in goes on with its mask.
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;    // the original up to here is in `out` or masked
    qsizetype maskEnd = -1;  // where the last mask ended
    for (qsizetype k = 0; k < folded.text.size();) {
        if (!masked[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        qsizetype last = k;
        while (last + 1 < folded.text.size() && masked[static_cast<std::size_t>(last + 1)]) ++last;
        const qsizetype start = std::max<qsizetype>(folded.from[static_cast<std::size_t>(k)], copied);
        if (start != maskEnd) {
            out += QStringView(text).sliced(copied, start - copied);
            out += QLatin1StringView("***");
        }
        copied = maskEnd = folded.End(last, text.size());
        k = last + 1;
    }
    out += QStringView(text).sliced(copied);
    text = std::move(out);
    return true;
}

TrackingResult FitToShow(TrackingResult result, const CredentialSet& credentials) {
    const CredentialMask mask(credentials.secrets, credentials.phones);
    // The steps are searched together first: an answer that echoes no credential, the usual one,
    // then costs one search instead of one for each of its texts. No piece spans a line break.
    QString all;
    qsizetype size = 0;
    for (const TrackingStep& step : result.steps) size += step.time.size() + step.description.size() + 2;
    all.reserve(size);
    for (const TrackingStep& step : result.steps) {
        all += step.time;
        all += u'\n';
        all += step.description;
        all += u'\n';
    }
    const bool echoed = mask.Finds(all);
    all.clear();
    for (TrackingStep& step : result.steps) {
        for (QString* text : {&step.time, &step.description}) {
            *text = WithoutFormatCharacters(*text);
            if (echoed) mask.Apply(*text);
        }
    }
    for (QString* text : {&result.shownReason, &result.reason}) {
        if (text->isEmpty()) continue;
        QString line = ServiceLine(std::move(*text));
        mask.Apply(line);
        *text = ShownText(line);
    }
    return result;
}

QByteArray PercentEncoded(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

QByteArray Md5Hex(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

TrackingResult FailedAnswer(QString reason) {
    TrackingResult result;
    result.reason = std::move(reason);
    return result;
}

TrackingResult RefusedAnswer(QString reason, QString shownReason) {
    TrackingResult result = FailedAnswer(std::move(reason));
    result.shownReason = std::move(shownReason);
    return result;
}

std::optional<QJsonObject> ReadServiceAnswer(FetchResult& received, TrackingResult& failed) {
    std::optional<QJsonObject> answer;
    {
        QByteArrayView body = received.body;
        if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size()), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) answer = document.object();
    }
    received.body = QByteArray();
    if (answer) return answer;
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    failed = IsSuccessStatus(received.status)
                 ? FailedAnswer(status + QStringLiteral(": the answer is not a JSON object"))
                 : RefusedAnswer(status + QStringLiteral(": an error status, not a JSON object"),
                                 HttpErrorText(received.status));
    return std::nullopt;
}

QList<TrackingStep> StepsOf(const QJsonValue& data) {
    QList<TrackingStep> steps;
    const QJsonArray items = data.toArray();
    for (const QJsonValue& item : items) {
        if (!item.isObject()) continue;
        const QJsonObject step = item.toObject();
        QString time = TextOf(step.value(QLatin1StringView("time")));
        if (time.isEmpty()) time = TextOf(step.value(QLatin1StringView("ftime")));
        QString description = TextOf(step.value(QLatin1StringView("context")));
        if (!time.isEmpty() || !description.isEmpty())
            steps.append({std::move(time), std::move(description)});
    }
    return steps;
}

}  // namespace yjx
