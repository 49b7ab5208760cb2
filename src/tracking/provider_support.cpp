#include "tracking/provider_support.h"

#include <QCryptographicHash>
#include <algorithm>

#include "platform/text/shown_text.h"

namespace yjx {
namespace {

constexpr qsizetype kMaskedRun = 8;

// A long answer's millions of characters are mostly ASCII and CJK: those skip Unicode's tables.
char16_t Folded(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u;
    if (u >= 0x3400 && u <= 0x9FFF) return u;
    return c.toCaseFolded().unicode();
}

// No format character is below U+00AD or among the CJK ideographs.
bool IsFormat(char32_t c) {
    if (c < 0xAD || (c >= 0x3400 && c <= 0x9FFF)) return false;
    return QChar::category(c) == QChar::Other_Format;
}

// The code point at `at` (a surrogate pair whole) and how many units it takes.
char32_t CodePointAt(QStringView text, qsizetype at, qsizetype& units) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    units = 1;
    return c.unicode();
}

// Drops format characters: they are invisible, and the direction marks among them reorder what
// follows ("evil" after a right-to-left override reads "live"). Leaves a text without any as it is.
void DropFormatCharacters(QString& text) {
    qsizetype at = 0;
    qsizetype units = 1;
    for (; at < text.size(); at += units) {
        if (IsFormat(CodePointAt(text, at, units))) break;
    }
    if (at == text.size()) return;
    QString kept;
    kept.reserve(text.size());
    kept += QStringView(text).first(at);
    for (; at < text.size(); at += units) {
        if (!IsFormat(CodePointAt(text, at, units))) kept += QStringView(text).sliced(at, units);
    }
    text = std::move(kept);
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
    DropFormatCharacters(text);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = u' ';
    }
    return std::move(text).simplified();
}

QString ServiceMessage(const JsonScalar& message) {
    if (!message.IsText()) return {};
    QString line = ServiceLine(message.text);
    if (line.compare(QLatin1StringView("ok"), Qt::CaseInsensitive) == 0) return {};
    return line;
}

bool IsZero(const JsonScalar& value) {
    if (!value.IsText()) return false;
    const QString text = value.text.trimmed();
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

CredentialMask::CredentialMask(const QStringList& credentials) : held_(0x10000, false) {
    for (const QString& credential : credentials) {
        if (credential.isEmpty()) continue;
        Credential folded;
        folded.length = credential.size();
        folded.shortestRun = std::min(kMaskedRun, credential.size());
        for (qsizetype j = 0; j < credential.size(); ++j) {
            const char16_t c = Folded(credential[j]);
            folded.positions[c].append(j);
            held_[c] = true;
        }
        shortestRun_ = shortestRun_ == 0 ? folded.shortestRun : std::min(shortestRun_, folded.shortestRun);
        credentials_.append(std::move(folded));
    }
}

bool CredentialMask::Apply(QString& text) const {
    if (credentials_.isEmpty()) return false;
    // Only a long enough run of characters that credentials hold can be part of one: most texts
    // have none and are left untouched, a long answer's steps by the million among them.
    qsizetype run = 0;
    bool candidate = false;
    for (const QChar c : text) {
        run = held_[Folded(c)] ? run + 1 : 0;
        if (run >= shortestRun_) {
            candidate = true;
            break;
        }
    }
    if (!candidate) return false;

    std::vector<bool> masked(static_cast<std::size_t>(text.size()), false);
    bool any = false;
    for (const Credential& credential : credentials_) {
        // The longest run of the credential that ends at the text's character i and its own j,
        // valid where stamp[j] is i: only the previous character's runs are ever read.
        std::vector<qsizetype> length(static_cast<std::size_t>(credential.length), 0);
        std::vector<qsizetype> stamp(static_cast<std::size_t>(credential.length), -1);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto found = credential.positions.constFind(Folded(text[i]));
            if (found == credential.positions.constEnd()) continue;
            qsizetype longest = 0;
            // From the right, so that a position reads its left neighbour's run before it is updated.
            for (auto j = found->crbegin(); j != found->crend(); ++j) {
                const auto at = static_cast<std::size_t>(*j);
                const qsizetype extended = *j > 0 && stamp[at - 1] == i - 1 ? length[at - 1] + 1 : 1;
                length[at] = extended;
                stamp[at] = i;
                longest = std::max(longest, extended);
            }
            if (longest < credential.shortestRun) continue;
            any = true;
            // A run one longer than the shortest one masked was masked up to here already.
            const qsizetype from = longest > credential.shortestRun ? i : i - longest + 1;
            for (qsizetype x = from; x <= i; ++x) masked[static_cast<std::size_t>(x)] = true;
        }
    }
    if (!any) return false;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!masked[static_cast<std::size_t>(i)]) {
            out += text[i];
        } else if (i == 0 || !masked[static_cast<std::size_t>(i - 1)]) {
            out += QLatin1StringView("***");
        }
    }
    text = std::move(out);
    return true;
}

TrackingResult FitToShow(TrackingResult result, const QStringList& credentials) {
    const CredentialMask mask(credentials);
    // Format characters go first: dropped from between a credential's characters, they would
    // leave it whole for the mask to find.
    for (TrackingStep& step : result.steps) {
        for (QString* text : {&step.time, &step.description}) {
            DropFormatCharacters(*text);
            mask.Apply(*text);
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

std::optional<JsonAnswer> ReadServiceAnswer(FetchResult& received,
                                            std::initializer_list<QLatin1StringView> fields,
                                            TrackingResult& failed) {
    std::optional<JsonAnswer> answer = ReadJsonAnswer(received.body, fields);
    received.body = QByteArray();
    if (answer) return answer;
    const QString status = QStringLiteral("HTTP %1").arg(received.status);
    failed = IsSuccessStatus(received.status)
                 ? FailedAnswer(status + QStringLiteral(": the answer is not a JSON object"))
                 : RefusedAnswer(status + QStringLiteral(": an error status, not a JSON object"),
                                 HttpErrorText(received.status));
    return std::nullopt;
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

}  // namespace yjx
