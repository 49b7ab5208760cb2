/*
 * ReadJsonAnswer drops a leading UTF-8 BOM and walks the top-level object once with a Reader, a
 * cursor over the body's bytes. Members named in `fields` are read into the answer's map. `data`
 * is either walked element by element into steps or only classified and passed over. Every other
 * member is checked by Skip without being decoded. Strings are first taken as raw byte spans with
 * their escapes checked, and Decoded builds a QString only for values that are kept. Any malformed
 * byte, text after the object, or nesting past kMaxDepth makes the whole answer nothing.
 */
#include "tracking/json_answer.h"

#include <QStringDecoder>

namespace yjx {
namespace {

// QString::fromUtf8 drops a leading U+FEFF, which a string's bytes may start with like any other
// character's: the text is read as the service wrote it.
QString FromUtf8(QByteArrayView bytes) {
    if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Checked in Opens, so a body nested deeper fails as a whole instead of recursing further through
// Skip.
constexpr int kMaxDepth = 1024;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-8 of non-Latin text decodes into a string with room for a character per byte: that room
// would be held for as long as the rows are shown. A copy of the right size, not a shrink in
// place, leaves no gap between the rows that later ones cannot fill.
QString Fitted(QString text) {
    // Example: 30 bytes of Chinese decode to 10 characters held in room for about 30; the copy
    // holds 10.
    if (text.capacity() > text.size()) return QStringView(text).toString();
    return text;
}

// A string's content between its quotes, escapes checked but not undone.
struct RawString {
    QByteArrayView bytes;
    // Set by String when it sees any backslash, so a string without one is decoded or compared
    // straight from its bytes.
    bool escaped = false;
};

// Appends each run of plain bytes between escapes through UTF-8, then the escape's character. It
// relies on String having checked every escape, so at[1] and the four hex digits are always
// present.
QString Decoded(const RawString& raw) {
    if (!raw.escaped) return Fitted(FromUtf8(raw.bytes));
    QString text;
    text.reserve(raw.bytes.size());
    const char* const end = raw.bytes.data() + raw.bytes.size();
    const char* plain = raw.bytes.data();
    for (const char* at = plain; at < end;) {
        if (*at != '\\') {
            ++at;
            continue;
        }
        // The whole run up to the backslash is decoded at once, so a multi-byte character is never
        // split.
        text += FromUtf8(QByteArrayView(plain, at - plain));
        const char escape = at[1];
        at += 2;
        switch (escape) {
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                // Each \uXXXX is one UTF-16 unit: a pair of them makes its character by itself.
                char16_t unit = 0;
                // Example: the digits 4, E, 2, D build ((4·16+14)·16+2)·16+13 = 0x4E2D.
                for (int i = 0; i < 4; ++i) unit = static_cast<char16_t>(unit * 16 + HexValue(at[i]));
                text += QChar(unit);
                at += 4;
                break;
            }
            default:  // '"', '\\' and '/' stand for themselves
                text += QLatin1Char(escape);
                break;
        }
        plain = at;
    }
    text += FromUtf8(QByteArrayView(plain, end - plain));
    return Fitted(std::move(text));
}

bool Is(const RawString& raw, QLatin1StringView name) {
    if (!raw.escaped) return raw.bytes == QByteArrayView(name.data(), name.size());
    return Decoded(raw) == name;
}

// Each reading method starts at the next value, moves at_ past what it accepts, and returns false
// at the first byte that does not fit; one false ends the whole read.
class Reader {
public:
    explicit Reader(QByteArrayView body) : at_(body.data()), end_(body.data() + body.size()) {}

    std::optional<JsonAnswer> Answer(std::initializer_list<QLatin1StringView> fields) {
        JsonAnswer answer;
        SkipBlanks();
        // Anything but an object at the top, an empty body included, gives nothing.
        if (!Opens('{')) return std::nullopt;
        bool ok = Members([&](const RawString& name) {
            if (Is(name, QLatin1StringView("data"))) {
                // A second `data` replaces the first, as its other members do.
                answer.steps.clear();
                // Only an array is walked into steps. Steps from an earlier `data` were just
                // cleared, so a later `data` that is not an array leaves none.
                if (Next('[')) {
                    answer.dataKind = JsonScalar::Kind::Array;
                    return Steps(answer.steps);
                }
                // Not kept: a long text there would be decoded only to be thrown away.
                answer.dataKind = KindHere();
                return Skip();
            }
            for (const QLatin1StringView field : fields) {
                // The entry is reset before Scalar fills it, so a repeated name keeps neither the
                // earlier kind nor its text.
                if (Is(name, field)) return Scalar(answer.fields[QString(field)] = JsonScalar());
            }
            return Skip();
        });
        if (!ok) return std::nullopt;
        SkipBlanks();
        // Any byte other than a blank after the closing brace makes the answer unreadable.
        if (at_ != end_) return std::nullopt;
        return answer;
    }

private:
    void SkipBlanks() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }

    // Looks without consuming; a caller steps past the character itself once it accepts it.
    bool Next(char c) {
        SkipBlanks();
        return at_ < end_ && *at_ == c;
    }

    // Enters an object or array that starts here.
    bool Opens(char bracket) {
        if (!Next(bracket) || ++depth_ > kMaxDepth) return false;
        ++at_;
        return true;
    }

    // After Opens('{'): each member's name to `member`, which reads its value; up to the '}'.
    template <typename Member>
    bool Members(Member&& member) {
        // An empty object closes at once. Otherwise each member is name, colon and value, followed
        // by a comma or the brace, so a comma just before '}' fails where the next name should
        // start.
        if (Next('}')) return Close();
        for (;;) {
            RawString name;
            if (!Next('"') || !String(name) || !Next(':')) return false;
            ++at_;
            if (!member(name)) return false;
            if (Next('}')) return Close();
            if (!Next(',')) return false;
            ++at_;
        }
    }

    // After Opens('['): each element to `element`, which reads it; up to the ']'.
    template <typename Element>
    bool Elements(Element&& element) {
        if (Next(']')) return Close();
        for (;;) {
            if (!element()) return false;
            if (Next(']')) return Close();
            if (!Next(',')) return false;
            ++at_;
        }
    }

    bool Close() {
        ++at_;
        --depth_;
        return true;
    }

    // At a '"': the string's content; after it, the closing quote.
    bool String(RawString& raw) {
        // Scans to the closing quote without copying. Bytes below 0x20 pass as ordinary
        // characters.
        const char* const start = ++at_;
        while (at_ < end_) {
            const char c = *at_;
            if (c == '"') {
                raw.bytes = QByteArrayView(start, at_ - start);
                ++at_;
                return true;
            }
            if (c != '\\') {
                ++at_;
                continue;
            }
            raw.escaped = true;
            if (end_ - at_ < 2) return false;
            switch (at_[1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    at_ += 2;
                    break;
                case 'u':
                    if (end_ - at_ < 6) return false;
                    for (int i = 2; i < 6; ++i) {
                        if (HexValue(at_[i]) < 0) return false;
                    }
                    at_ += 6;
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    bool Digits() {
        const char* const start = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        return at_ > start;
    }

    // Follows JSON's number grammar. A leading 0 takes no more digits, so in "012" the 0 is read
    // alone and the member list then fails on '1'. "1." and "1e" fail for want of digits.
    bool Number(QByteArrayView& raw) {
        const char* const start = at_;
        if (at_ < end_ && *at_ == '-') ++at_;
        if (at_ < end_ && *at_ == '0') {
            ++at_;
        } else if (!Digits()) {
            return false;
        }
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            if (!Digits()) return false;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (!Digits()) return false;
        }
        raw = QByteArrayView(start, at_ - start);
        return true;
    }

    // The rest of the body is compared with the literal, so "tru" at the end of the body fails.
    bool Word(QByteArrayView word) {
        if (QByteArrayView(at_, end_ - at_).startsWith(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    // What the value that starts here is, before it is read.
    JsonScalar::Kind KindHere() {
        using Kind = JsonScalar::Kind;
        SkipBlanks();
        if (at_ == end_) return Kind::Absent;
        switch (*at_) {
            case '"':
                return Kind::String;
            case '{':
                return Kind::Object;
            case '[':
                return Kind::Array;
            case 't':
                return Kind::True;
            case 'f':
                return Kind::False;
            case 'n':
                return Kind::Null;
            // Any other byte counts as a number here without a check; Skip then rejects it if it
            // is not one.
            default:
                return Kind::Number;
        }
    }

    // Any value, kept when it is a string or a number.
    bool Scalar(JsonScalar& value) {
        using Kind = JsonScalar::Kind;
        SkipBlanks();
        if (at_ == end_) return false;
        switch (*at_) {
            case '"': {
                RawString raw;
                if (!String(raw)) return false;
                value = {Kind::String, Decoded(raw)};
                return true;
            }
            case '{':
                value.kind = Kind::Object;
                return Skip();
            case '[':
                value.kind = Kind::Array;
                return Skip();
            case 't':
                value.kind = Kind::True;
                return Word("true");
            case 'f':
                value.kind = Kind::False;
                return Word("false");
            case 'n':
                value.kind = Kind::Null;
                return Word("null");
            default: {
                QByteArrayView raw;
                if (!Number(raw)) return false;
                // The text is kept exactly as matched, e.g. "-0.5e3". Latin-1 is enough because
                // Number accepts only ASCII digits, signs, '.', 'e' and 'E'.
                value = {Kind::Number, QString::fromLatin1(raw)};
                return true;
            }
        }
    }

    // Any value, checked and passed over.
    bool Skip() {
        SkipBlanks();
        if (at_ == end_) return false;
        switch (*at_) {
            case '{':
                // Nested values recurse through Skip; the depth check in Opens bounds the
                // recursion.
                return Opens('{') && Members([this](const RawString&) { return Skip(); });
            case '[':
                return Opens('[') && Elements([this] { return Skip(); });
            case '"': {
                RawString raw;
                return String(raw);
            }
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default: {
                QByteArrayView raw;
                return Number(raw);
            }
        }
    }

    // At the '[' of `data`.
    bool Steps(QList<TrackingStep>& steps) {
        if (!Opens('[')) return false;
        return Elements([&] {
            // An element that is not an object, such as a string or a number, is checked and
            // passed over without adding a step.
            if (!Next('{')) return Skip();
            JsonScalar time, ftime, context;
            const bool ok = Opens('{') && Members([&](const RawString& name) {
                                if (Is(name, QLatin1StringView("time"))) return Scalar(time = JsonScalar());
                                if (Is(name, QLatin1StringView("ftime"))) return Scalar(ftime = JsonScalar());
                                if (Is(name, QLatin1StringView("context")))
                                    return Scalar(context = JsonScalar());
                                return Skip();
                            });
            if (!ok) return false;
            // Example: {"time":"","ftime":"2","context":"x"} gives a step with time "2" and
            // description "x". A number is kept as written; a null or absent value gives empty.
            QString shownTime = time.IsText() ? std::move(time.text) : QString();
            if (shownTime.isEmpty() && ftime.IsText()) shownTime = std::move(ftime.text);
            QString description = context.IsText() ? std::move(context.text) : QString();
            if (!shownTime.isEmpty() || !description.isEmpty())
                steps.append({std::move(shownTime), std::move(description)});
            return true;
        });
    }

    const char* at_;
    const char* const end_;
    // Shared by Opens and Close across every nested call.
    int depth_ = 0;
};

}  // namespace

const JsonScalar& JsonAnswer::Field(QLatin1StringView name) const {
    // A name that is absent gets this default, with kind Absent and empty text, so callers need no
    // check of their own.
    static const JsonScalar absent;
    const auto found = fields.find(QString(name));
    return found == fields.end() ? absent : found->second;
}

std::optional<JsonAnswer> ReadJsonAnswer(QByteArrayView body,
                                         std::initializer_list<QLatin1StringView> fields) {
    // Only one BOM is removed here, so Reader sees the object's first byte or a blank.
    if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
    return Reader(body).Answer(fields);
}

}  // namespace yjx
