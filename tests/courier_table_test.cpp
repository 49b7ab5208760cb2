#include <gtest/gtest.h>

#include "platform/text/codec.h"
#include "tracking/courier_table.h"

namespace yjx {
namespace {

TEST(CourierTable, BuildsTheSixtyTwoCompaniesFromTheStoredText) {
    EXPECT_EQ(StoredCourierTable().size(), 1292u);
    CourierTable table;
    ASSERT_TRUE(BuildCourierTable(table.names, table.codes));
    ASSERT_EQ(table.names.size(), 62u);
    ASSERT_EQ(table.codes.size(), 62u);
    struct Row {
        std::size_t row;
        const char* name;
        const char* code;
    };
    for (const Row& r : {Row{1, "EMS快递", "ems"}, Row{36, "联昊通物流|快递", "lianhaotong"},
                         Row{49, "UPS", "ups"}, Row{62, "中邮物流", "zhongyou"}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(table.names[r.row - 1], Gbk(r.name));
        EXPECT_EQ(table.codes[r.row - 1], r.code);
    }
    EXPECT_EQ(table.names[35].size(), 15u);
}

TEST(CourierTable, NamesAndCodesAreDistinctAndCodesAreLowerCaseLetters) {
    CourierTable table;
    ASSERT_TRUE(BuildCourierTable(table.names, table.codes));
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GE(table.names[i].size(), 3u);
        EXPECT_LE(table.names[i].size(), 15u);
        EXPECT_GE(table.codes[i].size(), 3u);
        EXPECT_LE(table.codes[i].size(), 11u);
        for (char c : table.codes[i]) EXPECT_TRUE(c >= 'a' && c <= 'z');
        for (std::size_t j = i + 1; j < table.names.size(); ++j) {
            EXPECT_NE(table.names[i], table.names[j]);
            EXPECT_NE(table.codes[i], table.codes[j]);
        }
    }
}

TEST(CourierTable, ParsesEditedTablesByTheSameRules) {
    struct Case {
        const char* name;
        Text stored;
        bool ok;
        TextArray names;
        TextArray codes;
    };
    const std::vector<Case> cases = {
        {"CR LF after the last line changes nothing", "A----a\r\nB----b\r\n", true, {"A", "B"}, {"a", "b"}},
        {"a second separator and its rest are dropped", "A----a----x", true, {"A"}, {"a"}},
        {"a line without the separator fails the build", "A----a\r\nB", false, {"A"}, {"a"}},
        {"an empty line fails the build", "A----a\r\n\r\nB----b", false, {"A"}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextArray names, codes;
        EXPECT_EQ(BuildCourierTable(names, codes, c.stored), c.ok);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(CourierTable, AppendsWithoutClearing) {
    TextArray names{"x"}, codes{"y"};
    ASSERT_TRUE(BuildCourierTable(names, codes));
    EXPECT_EQ(names.size(), 63u);
    EXPECT_EQ(names[0], "x");
}

}  // namespace
}  // namespace yjx
