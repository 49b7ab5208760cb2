// The GBK codec and the shortened texts the window shows.
#include <gtest/gtest.h>

#include "platform/text/gbk.h"
#include "platform/text/shown_text.h"

#include <vector>

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

TEST(Gbk, DecodesEachKindOfCharacterAndEncodesItBack) {
    struct Case {
        const char* name;
        const char* hex;
        QString text;
        bool roundTrip;  // the text encodes back to the same bytes
    };
    const std::vector<Case> cases = {
        {"ASCII", "41 42 0d 0a", QStringLiteral("AB\r\n"), true},
        {"GBK Chinese", "d6d0 cec4", QStringLiteral("中文"), true},
        {"a GBK character whose second byte is '['", "815b", QString(QChar(0x4E55)), true},
        {"GB18030 four bytes", "9030 8130", QString::fromUcs4(U"\U00010000", 1), true},
        {"a byte order mark is a character", "84319533 41", QChar(0xFEFF) + QStringLiteral("A"), true},
        {"a lone 0x80 starts no character", "41 80 42", QStringLiteral("A\uFFFDB"), false},
        {"0xFF starts no character", "ff", QStringLiteral("\uFFFD"), false},
        {"a character cut off at the end", "41 d6", QStringLiteral("A\uFFFD"), false},
        {"a four-byte character cut off", "41 9530", QStringLiteral("A\uFFFD"), false},
        // Codes GB18030-2022 moved: the 2005 mapping holds with every ICU.
        {"A3A0 stays U+E5E5", "a3a0", QString(QChar(0xE5E5)), true},
        {"A6D9 stays U+E78D", "a6d9", QString(QChar(0xE78D)), true},
        {"FEA0 stays U+E864", "fea0", QString(QChar(0xE864)), true},
        {"U+FE10 keeps its four-byte code", "84318236", QString(QChar(0xFE10)), true},
        {"U+9FBB keeps its four-byte code", "82359134", QString(QChar(0x9FBB)), true},
        {"moved codes among others", "41 a3a0 d6d0 84318236 42",
         QStringLiteral("A") + QChar(0xE5E5) + QStringLiteral("中") + QChar(0xFE10) + QStringLiteral("B"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Bytes(c.hex);
        EXPECT_EQ(gbk::Decode(bytes), c.text);
        if (c.roundTrip) {
            EXPECT_EQ(gbk::Encode(c.text).toHex(' '), bytes.toHex(' '));
        }
    }
}

// Found by the codec fuzzer on a system whose ICU maps by the 2022 edition: D5 A3, then A3 A0
// repeated (read as A3 A3 … and a last A3 A0).
TEST(Gbk, ARunOfMovedCodesConvertsBackToTheSameBytes) {
    const QByteArray bytes = QByteArray::fromBase64(
        "1aOjo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Ojo6Oj"
        "oA==");
    const QString text = gbk::Decode(bytes);
    EXPECT_FALSE(text.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(gbk::Encode(text), bytes);
}

TEST(Gbk, CountsBytesAsTheLengthRulesDo) {
    EXPECT_EQ(gbk::Length(u""), 0);
    EXPECT_EQ(gbk::Length(u"12345"), 5);
    EXPECT_EQ(gbk::Length(u"中文"), 4);
    EXPECT_EQ(gbk::Length(u"中文字"), 6);
    EXPECT_EQ(gbk::Length(QString::fromUcs4(U"\U0001F4E6", 1)), 4);  // 📦, beyond GBK
}

TEST(Gbk, CharacterSizeIsTheOneDefinitionOfACharacter) {
    struct Case {
        const char* hex;
        qsizetype size;
    };
    const std::vector<Case> cases = {
        {"41", 1},        {"80", 1},   {"ff", 1},
        {"d6d0", 2},      {"8120", 2},  // a lead byte takes even a blank along
        {"9530 8130", 4}, {"d6", 2},    // cut off: runs past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(gbk::CharacterSize(Bytes(c.hex), 0), c.size);
    }
}

TEST(ShownText, KeepsShortTextsAndCutsLongOnesWithAnEllipsis) {
    const qsizetype n = kShownCharacters;
    EXPECT_EQ(ShownText(u"t1"), QStringLiteral("t1"));
    EXPECT_EQ(ShownText(QString(n, 'a')), QString(n, 'a'));
    EXPECT_EQ(ShownText(QString(n + 1, 'a')), QString(n, 'a') + QChar(0x2026));
    // A character of two UTF-16 units is never cut in half.
    const QString box = QString::fromUcs4(U"\U0001F4E6", 1);
    const QString shown = ShownText(QStringLiteral("a") + box.repeated(n));
    EXPECT_EQ(shown, QStringLiteral("a") + box.repeated((n - 2) / 2) + QChar(0x2026));
}

// Format characters are invisible, and the direction marks among them make a text read other than
// it is: none is shown, whatever the text came from. Other characters stay, controls and
// variation selectors among them.
TEST(ShownText, DropsFormatCharactersBeforeCuttingToSize) {
    const qsizetype n = kShownCharacters;
    struct Case {
        const char* name;
        QString text, shown;
    };
    const std::vector<Case> cases = {
        {"a right-to-left override", u"\u202Eevil\u202C"_s, u"evil"_s},
        {"marks and isolates", u"\u200Ea\u200Fb\u2066c\u2067d\u2068e\u2069\u061C"_s, u"abcde"_s},
        {"zero-width characters, a BOM and a soft hyphen", u"\uFEFFa\u200Bb\u200Cc\u200Dd\u00ADe"_s,
         u"abcde"_s},
        {"a supplementary format character", u"a\U000E0041b"_s, u"ab"_s},
        {"only format characters", u"\u202E\u2066"_s, u""_s},
        {"controls, a variation selector and a lone surrogate stay", u"a\nb\tc\uFE0F"_s + QChar(0xD800),
         u"a\nb\tc\uFE0F"_s + QChar(0xD800)},
        {"format characters do not count towards the length", QString(n, u'a') + u"\u202E"_s.repeated(5),
         QString(n, u'a')},
        {"a long text is cut after they are dropped", u"\u202E"_s + QString(n + 1, u'a'),
         QString(n, u'a') + u"…"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.text), c.shown);
    }
    EXPECT_EQ(WithoutFormatCharacters(u"\u202E"_s + QString(n + 1, u'a')), QString(n + 1, u'a'));
}

}  // namespace
}  // namespace yjx
