#include <gtest/gtest.h>

#include "platform/text/codec.h"
#include "platform/text/text.h"

namespace yjx {
namespace {

struct SplitCase {
    const char* name;
    Text text;
    Text separator;
    std::optional<int> limit;
    TextArray expected;
};

TEST(Split, FollowsTheMemberRules) {
    const Text zhong = Gbk("中");  // D6 D0
    const std::vector<SplitCase> cases = {
        {"empty text", "", ",", std::nullopt, {}},
        {"zero limit", "a,b", ",", 0, {}},
        {"negative limit", "a,b", ",", -1, {}},
        {"empty separator keeps the whole text", "a,b", "", std::nullopt, {"a,b"}},
        {"plain", "a,b,c", ",", std::nullopt, {"a", "b", "c"}},
        {"separator first gives an empty first member", ",a", ",", std::nullopt, {"", "a"}},
        {"two separators give an empty member", "a,,b", ",", std::nullopt, {"a", "", "b"}},
        {"separator last gives no empty last member", "a,b,", ",", std::nullopt, {"a", "b"}},
        {"only a separator gives one empty member", ",", ",", std::nullopt, {""}},
        {"no separator", "abc", ",", std::nullopt, {"abc"}},
        {"limit drops the rest", "a----b----c", "----", 2, {"a", "b"}},
        {"limit larger than the members", "a,b", ",", 5, {"a", "b"}},
        {"limit of one", "a,b", ",", 1, {"a"}},
        {"multi-byte separator", "1\r\n2\r\n", "\r\n", std::nullopt, {"1", "2"}},
        {"LF alone is no line end", "a\nb\r\nc", "\r\n", std::nullopt, {"a\nb", "c"}},
        {"two blanks, three blanks, four blanks",
         "t  d   e    f",
         "  ",
         std::nullopt,
         {"t", "d", " e", "", "f"}},
        // 0xD6 0xD0 is 中; "\xD0" as a separator must not match its second byte.
        {"separator never matches a trailing byte",
         "a" + zhong + "b",
         "\xD0"
         "b",
         std::nullopt,
         {"a" + zhong + "b"}},
        {"double-byte separator", "x" + zhong + "y", zhong, std::nullopt, {"x", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.text, c.separator, c.limit), c.expected);
    }
}

TEST(Split, StepsOverDoubleByteCharactersWhenLookingForTheSeparator) {
    // "\xB0\x7C" is a GBK character whose second byte is '|'; only the lone '|' separates.
    EXPECT_EQ(Split("a\xB0|b|c", "|"), (TextArray{"a\xB0|b", "c"}));
}

TEST(Text, ComparesBytesUnsignedWithPrefixFirst) {
    EXPECT_EQ(CompareText("", ""), 0);
    EXPECT_LT(CompareText("", "a"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareText("b", "abc"), 0);
    EXPECT_LT(CompareText("A", "a"), 0);     // case-sensitive
    EXPECT_GT(CompareText("\xB0", "z"), 0);  // a high byte sorts after ASCII
    EXPECT_EQ(TextLength(Gbk("中国ab")), 6u);
}

TEST(Text, ReplacesEveryOccurrenceWithoutRescanningInsertedValues) {
    EXPECT_EQ(ReplaceAll("[a]-[a]", "[a]", "x"), "x-x");
    EXPECT_EQ(ReplaceAll("[a]", "[a]", "[a][a]"), "[a][a]");
    EXPECT_EQ(ReplaceAll("[a]", "[a]", ""), "");
    EXPECT_EQ(ReplaceAll("no placeholder", "[a]", "x"), "no placeholder");
    // A match never starts on the second byte of a double-byte character.
    EXPECT_EQ(ReplaceAll("\xB0[a]", "[a]", "x"), "\xB0[a]");
}

TEST(Codec, ConvertsGbkBothWaysAndKeepsCharactersOutsideGbk) {
    EXPECT_EQ(Gbk("中"), "\xD6\xD0");
    EXPECT_EQ(ToQString("\xD6\xD0\xB9\xFA"), QStringLiteral("中国"));
    EXPECT_EQ(GbkToUtf8(Gbk("邮迹星 abc")), "邮迹星 abc");
    // An emoji has no GBK code; GB18030 still carries it through a round trip.
    const QString emoji = QStringLiteral("包裹📦");
    EXPECT_EQ(ToQString(FromQString(emoji)), emoji);
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(FromQString(emoji))), FromQString(emoji));
}

// A number pasted with a byte order mark in front is saved with it; reading it back must give the
// same bytes, or every later query of it offers to save it again.
TEST(Codec, RoundTripsEveryTextExactlyWithAByteOrderMarkAnywhere) {
    const Text bom = "\x84\x31\x95\x33";  // U+FEFF in GB18030
    const std::string utf8Bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        Text gbk;
        QString text;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"mark first", bom + "123456", QStringLiteral("\uFEFF123456"), utf8Bom + "123456"},
        {"mark first before Chinese", bom + Gbk("中文"), QStringLiteral("\uFEFF中文"), utf8Bom + "中文"},
        {"mark alone", bom, QStringLiteral("\uFEFF"), utf8Bom},
        {"two marks first", bom + bom + "1", QStringLiteral("\uFEFF\uFEFF1"), utf8Bom + utf8Bom + "1"},
        {"mark inside", "12" + bom + "34", QStringLiteral("12\uFEFF34"), "12" + utf8Bom + "34"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToQString(c.gbk), c.text);
        EXPECT_EQ(FromQString(c.text), c.gbk);
        EXPECT_EQ(FromQString(ToQString(c.gbk)), c.gbk);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(c.gbk)), c.gbk);
    }
    // One converter serves a thread: a text after one with a mark is read the same way.
    EXPECT_EQ(ToQString(bom + "1"), QStringLiteral("\uFEFF1"));
    EXPECT_EQ(ToQString(bom + "1"), QStringLiteral("\uFEFF1"));
}

// GB18030 has no single-byte euro sign: a lone 0x80 is invalid with every ICU, while 0x80 as the
// second byte of a double-byte character is an ordinary part of it.
TEST(Codec, ALone0x80IsInvalidAndNotAEuroSign) {
    EXPECT_EQ(ToQString("ab\x80`M"), QStringLiteral("ab\uFFFD`M"));
    EXPECT_EQ(ToQString("\x80\x80\xD6\xD0"), QStringLiteral("\uFFFD\uFFFD中"));
    EXPECT_EQ(ToQString("\xFF\x80"), QStringLiteral("\uFFFD\uFFFD"));
    EXPECT_EQ(ToQString("\x81\x80\xA2\xE3"), ToQString("\x81\x80") + QStringLiteral("€"));
    EXPECT_FALSE(ToQString("\x81\x80").contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(ToQString("\x81\x30\x81\x30\x80"), QStringLiteral("\u0080\uFFFD"));
}

TEST(Codec, DoesNotSwallowATrailingLeadByte) {
    const QString decoded = ToQString("ab\xD6");
    EXPECT_EQ(decoded.size(), 3);
    EXPECT_TRUE(decoded.startsWith(QStringLiteral("ab")));
}

}  // namespace
}  // namespace yjx
