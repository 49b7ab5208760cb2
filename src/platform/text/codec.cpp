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
    QString text = Decoder().decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(whole)));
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
