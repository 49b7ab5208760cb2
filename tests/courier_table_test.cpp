#include <gtest/gtest.h>

#include "platform/text/gbk.h"
#include "support/qt_print.h"
#include "tracking/courier_table.h"

namespace yjx {
namespace {

using namespace Qt::StringLiterals;

TEST(CourierTable, BuildsTheSixtyTwoCompaniesFromTheStoredText) {
    EXPECT_EQ(StoredCourierTable().size(), 1292);
    CourierTable table;
    ASSERT_TRUE(BuildCourierTable(table));
    ASSERT_EQ(table.names.size(), 62);
    ASSERT_EQ(table.codes.size(), 62);
    struct Row {
        int row;
        QString name;
        QString code;
    };
    for (const Row& r : {Row{1, u"EMS快递"_s, u"ems"_s}, Row{36, u"联昊通物流|快递"_s, u"lianhaotong"_s},
                         Row{49, u"UPS"_s, u"ups"_s}, Row{62, u"中邮物流"_s, u"zhongyou"_s}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(table.names[r.row - 1], r.name);
        EXPECT_EQ(table.codes[r.row - 1], r.code);
        EXPECT_EQ(table.Code(r.row), r.code);
    }
    EXPECT_EQ(gbk::Length(table.names[35]), 15);
    EXPECT_EQ(table.Code(0), QString());
    EXPECT_EQ(table.Code(63), QString());
}

TEST(CourierTable, NamesAndCodesAreDistinctAndCodesAreLowerCaseLetters) {
    CourierTable table;
    ASSERT_TRUE(BuildCourierTable(table));
    for (qsizetype i = 0; i < table.names.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The selector's lengths count GBK bytes.
        EXPECT_GE(gbk::Length(table.names[i]), 3);
        EXPECT_LE(gbk::Length(table.names[i]), 15);
        EXPECT_GE(table.codes[i].size(), 3);
        EXPECT_LE(table.codes[i].size(), 11);
        for (const QChar c : table.codes[i]) EXPECT_TRUE(c >= u'a' && c <= u'z');
        for (qsizetype j = i + 1; j < table.names.size(); ++j) {
            EXPECT_NE(table.names[i], table.names[j]);
            EXPECT_NE(table.codes[i], table.codes[j]);
        }
    }
}

TEST(CourierTable, ParsesEditedTablesByTheSameRules) {
    struct Case {
        const char* name;
        QByteArray stored;
        bool ok;
        QStringList names;
        QStringList codes;
    };
    const std::vector<Case> cases = {
        {"CR LF after the last line changes nothing",
         "A----a\r\nB----b\r\n",
         true,
         {u"A"_s, u"B"_s},
         {u"a"_s, u"b"_s}},
        {"names are GBK", gbk::Encode(u"中通快递----zhongtong"_s), true, {u"中通快递"_s}, {u"zhongtong"_s}},
        {"a second separator and its rest are dropped", "A----a----x", true, {u"A"_s}, {u"a"_s}},
        {"a line without the separator fails the build", "A----a\r\nB", false, {u"A"_s}, {u"a"_s}},
        {"a line without a code fails the build", "A----a\r\nB----", false, {u"A"_s}, {u"a"_s}},
        {"an empty line fails the build", "A----a\r\n\r\nB----b", false, {u"A"_s}, {u"a"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CourierTable table;
        EXPECT_EQ(BuildCourierTable(table, c.stored), c.ok);
        EXPECT_EQ(table.names, c.names);
        EXPECT_EQ(table.codes, c.codes);
    }
}

TEST(CourierTable, AppendsWithoutClearing) {
    CourierTable table{{u"x"_s}, {u"y"_s}};
    ASSERT_TRUE(BuildCourierTable(table));
    EXPECT_EQ(table.names.size(), 63);
    EXPECT_EQ(table.names[0], u"x"_s);
    EXPECT_EQ(table.Code(2), u"ems"_s);
}

}  // namespace
}  // namespace yjx
