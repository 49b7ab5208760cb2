#include "platform/text/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace yjx {
namespace {

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Stateless, so a trailing lead byte is not swallowed while waiting for a partner that never comes.
// A leading U+FEFF is part of the text (a pasted number may start with one), not a mark to drop:
// dropping it would make a saved text read back different.
constexpr QStringConverter::Flags kWholeText =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Only the by-name constructors reach ICU. One converter per thread: building one is costly.
QStringDecoder& Decoder() {
    thread_local QStringDecoder decoder("GB18030", kWholeText);
    return decoder;
}

QStringEncoder& Encoder() {
    thread_local QStringEncoder encoder("GB18030", kWholeText);
    return encoder;
}

// QString::fromUtf8 drops a leading U+FEFF.
QString FromUtf8(std::string_view utf8) {
    thread_local QStringDecoder decoder(QStringConverter::Utf8, kWholeText);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// The bytes of the character that starts at `i`: one, two, or four in GB18030's four-byte range.
std::size_t CharacterWidth(std::string_view bytes, std::size_t i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) return 1;
    const bool fourBytes = i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
    return fourBytes ? 4 : 2;
}

// Where the last whole character ends: a text cut inside a double-byte (or GB18030 four-byte)
// character leaves a few bytes over.
std::size_t WholeCharacters(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t width = CharacterWidth(bytes, i);
        if (i + width > bytes.size()) break;
        i += width;
    }
    return i;
}

bool InRange(std::string_view bytes, std::size_t i, unsigned char low, unsigned char high) {
    if (i >= bytes.size()) return false;
    const auto b = static_cast<unsigned char>(bytes[i]);
    return b >= low && b <= high;
}

// Newer ICU (73 on) reads a byte 0x80 that starts a character as the euro sign, as Windows' code
// page 936 does, and writes that back as A2 E3; older ICU reads it as invalid. GB18030 has no such
// character, so it is invalid here with every ICU, and a text without a replacement character still
// converts back to the same bytes. The walk follows GB18030's grammar, as ICU does, to tell a 0x80
// that starts a character from one that ends a double-byte one.
QString DecodeWithoutLoneEuro(std::string_view gbk) {
    QString text;
    std::size_t from = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b == 0x80) {
            text += Decoder().decode(QByteArrayView(gbk.data() + from, static_cast<qsizetype>(i - from)));
            text += QChar(QChar::ReplacementCharacter);
            from = ++i;
        } else if (b < 0x81 || b == 0xFF) {
            ++i;
        } else if (InRange(gbk, i + 1, 0x40, 0x7E) || InRange(gbk, i + 1, 0x80, 0xFE)) {
            i += 2;
        } else if (InRange(gbk, i + 1, 0x30, 0x39) && InRange(gbk, i + 2, 0x81, 0xFE) &&
                   InRange(gbk, i + 3, 0x30, 0x39)) {
            i += 4;
        } else {
            ++i;
        }
    }
    text += Decoder().decode(QByteArrayView(gbk.data() + from, static_cast<qsizetype>(gbk.size() - from)));
    return text;
}

}  // namespace

std::size_t CharactersPrefix(std::string_view gbk, std::size_t characters) {
    std::size_t i = 0;
    for (; characters > 0 && i < gbk.size(); --characters) i += CharacterWidth(gbk, i);
    return i < gbk.size() ? i : gbk.size();
}

QString ToQString(std::string_view gbk) {
    if (IsAscii(gbk)) return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
    // ICU holds back an unfinished character waiting for more input, even when told not to; it
    // shows as a replacement character instead of vanishing.
    const std::size_t whole = WholeCharacters(gbk);
    const std::string_view wholeText = gbk.substr(0, whole);
    QString text = wholeText.find('\x80') == std::string_view::npos
                       ? Decoder().decode(QByteArrayView(wholeText.data(), static_cast<qsizetype>(whole)))
                       : DecodeWithoutLoneEuro(wholeText);
    if (whole < gbk.size()) text += QChar(QChar::ReplacementCharacter);
    return text;
}

Text FromQString(const QString& text) {
    const QByteArray bytes = Encoder().encode(text);
    return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    const QByteArray utf8 = ToQString(gbk).toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

Text Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return Text(utf8);
    return FromQString(FromUtf8(utf8));
}

}  // namespace yjx
