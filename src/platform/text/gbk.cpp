#include "platform/text/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

namespace yjx::gbk {
namespace {

// Stateless, so that ICU does not hold a trailing lead byte back waiting for a partner.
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

// GB18030-2022 (ICU 73 on) moved these codes from the private use area to the characters they were
// meant for, and the four-byte codes of those characters to the private use area; 0xA3A0 now reads
// as U+3000, which writes back as 0xA1A1. The program keeps the 2005 edition's mapping for them with
// every ICU, so that a text and its bytes convert the same everywhere and always back again.
struct Pinned {
    std::array<char, 4> bytes;  // a two-byte code ends in two zero bytes
    char16_t character;
};
constexpr Pinned kPinned[] = {
    {{'\xA6', '\xD9'}, 0xE78D},           {{'\xA6', '\xDA'}, 0xE78E},
    {{'\xA6', '\xDB'}, 0xE78F},           {{'\xA6', '\xDC'}, 0xE790},
    {{'\xA6', '\xDD'}, 0xE791},           {{'\xA6', '\xDE'}, 0xE792},
    {{'\xA6', '\xDF'}, 0xE793},           {{'\xA6', '\xEC'}, 0xE794},
    {{'\xA6', '\xED'}, 0xE795},           {{'\xA6', '\xF3'}, 0xE796},
    {{'\xFE', '\x59'}, 0xE81E},           {{'\xFE', '\x61'}, 0xE826},
    {{'\xFE', '\x66'}, 0xE82B},           {{'\xFE', '\x67'}, 0xE82C},
    {{'\xFE', '\x6D'}, 0xE832},           {{'\xFE', '\x7E'}, 0xE843},
    {{'\xFE', '\x90'}, 0xE854},           {{'\xFE', '\xA0'}, 0xE864},
    {{'\xA3', '\xA0'}, 0xE5E5},           {{'\x84', '1', '\x82', '6'}, 0xFE10},
    {{'\x84', '1', '\x82', '8'}, 0xFE12}, {{'\x84', '1', '\x82', '7'}, 0xFE11},
    {{'\x84', '1', '\x82', '9'}, 0xFE13}, {{'\x84', '1', '\x83', '0'}, 0xFE14},
    {{'\x84', '1', '\x83', '1'}, 0xFE15}, {{'\x84', '1', '\x83', '2'}, 0xFE16},
    {{'\x84', '1', '\x83', '3'}, 0xFE17}, {{'\x84', '1', '\x83', '4'}, 0xFE18},
    {{'\x84', '1', '\x83', '5'}, 0xFE19}, {{'\x82', '5', '\x90', '7'}, 0x9FB4},
    {{'\x82', '5', '\x90', '8'}, 0x9FB5}, {{'\x82', '5', '\x90', '9'}, 0x9FB6},
    {{'\x82', '5', '\x91', '0'}, 0x9FB7}, {{'\x82', '5', '\x91', '1'}, 0x9FB8},
    {{'\x82', '5', '\x91', '2'}, 0x9FB9}, {{'\x82', '5', '\x91', '3'}, 0x9FBA},
    {{'\x82', '5', '\x91', '4'}, 0x9FBB},
};

QByteArrayView BytesOf(const Pinned& pinned) {
    return QByteArrayView(pinned.bytes.data(), pinned.bytes[2] == 0 ? 2 : 4);
}

const Pinned* PinnedBytes(QByteArrayView character) {
    // Most characters start with none of their lead bytes: one check before the table, which would
    // otherwise cost a long answer several times its decoding.
    switch (static_cast<unsigned char>(character[0])) {
        case 0x82:
        case 0x84:
        case 0xA3:
        case 0xA6:
        case 0xFE:
            break;
        default:
            return nullptr;
    }
    const auto it = std::find_if(std::begin(kPinned), std::end(kPinned),
                                 [&](const Pinned& p) { return BytesOf(p) == character; });
    return it == std::end(kPinned) ? nullptr : it;
}

const Pinned* PinnedCharacter(char16_t c) {
    // Most texts have none of them: two range checks before the table.
    if (!((c >= 0x9FB4 && c <= 0x9FBB) || (c >= 0xE5E5 && c <= 0xE864) || (c >= 0xFE10 && c <= 0xFE19)))
        return nullptr;
    const auto it = std::find_if(std::begin(kPinned), std::end(kPinned),
                                 [c](const Pinned& p) { return p.character == c; });
    return it == std::end(kPinned) ? nullptr : it;
}

bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

qsizetype CharacterSize(QByteArrayView bytes, qsizetype at) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (b < 0x81 || b == 0xFF) return 1;
    const bool fourBytes = at + 1 < bytes.size() && bytes[at + 1] >= '0' && bytes[at + 1] <= '9';
    return fourBytes ? 4 : 2;
}

QString Decode(QByteArrayView bytes) {
    if (IsAscii(bytes)) return QString::fromLatin1(bytes);
    // Not reserved: a text that is one run (most are) becomes ICU's result itself instead of a copy.
    QString text;
    qsizetype from = 0;  // the start of the run that ICU has yet to read
    const auto flush = [&](qsizetype to) {
        if (to > from) text += Decoder().decode(bytes.sliced(from, to - from));
    };
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype size = CharacterSize(bytes, at);
        if (at + size > bytes.size()) {
            // ICU would hold the cut character back, even stateless.
            flush(at);
            text += QChar(QChar::ReplacementCharacter);
            return text;
        }
        char16_t own = 0;
        if (static_cast<unsigned char>(bytes[at]) == 0x80) {
            // ICU 73 on reads a lone 0x80 as the euro sign, which writes back as other bytes.
            own = QChar::ReplacementCharacter;
        } else if (size > 1) {
            if (const Pinned* pinned = PinnedBytes(bytes.sliced(at, size))) own = pinned->character;
        }
        if (own) {
            flush(at);
            text += QChar(own);
            from = at + size;
        }
        at += size;
    }
    flush(bytes.size());
    return text;
}

QByteArray Encode(QStringView text) {
    QByteArray bytes;
    qsizetype from = 0;
    const auto flush = [&](qsizetype to) {
        if (to > from) bytes += Encoder().encode(text.sliced(from, to - from));
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (const Pinned* pinned = PinnedCharacter(text[at].unicode())) {
            flush(at);
            bytes += BytesOf(*pinned);
            from = at + 1;
        }
    }
    flush(text.size());
    return bytes;
}

qsizetype Length(QStringView text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text.size() : Encode(text).size();
}

}  // namespace yjx::gbk
