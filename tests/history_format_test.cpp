#include <gtest/gtest.h>

#include "history/history_store.h"
#include "history/query_time.h"
#include "platform/text/codec.h"

namespace yjx {
namespace {

TEST(HistoryIdText, ShowsWholeNumbersAsPlainDigitsWhateverTheirKind) {
    struct Case {
        Value id;
        const char* text;
    };
    const std::vector<Case> cases = {
        {std::int64_t{1}, "1"},
        {std::int64_t{12}, "12"},
        {std::int64_t{-3}, "-3"},
        {7.0, "7"},
        {2.5, "2.5"},
        {-0.0, "0"},
        {Text("x"), "x"},
        {std::monostate{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IdText(c.id), c.text);
    }
}

TEST(QueryTime, WritesTheTimeDownToItsLastPartThatIsNotZero) {
    struct Case {
        LocalTime time;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{2013, 6, 9, 6, 9, 37}, "2013年6月9日6时9分37秒"},
        {{2013, 6, 9, 14, 30, 0}, "2013年6月9日14时30分"},
        {{2013, 6, 9, 8, 0, 0}, "2013年6月9日8时"},
        {{2013, 6, 9, 8, 0, 5}, "2013年6月9日8时0分5秒"},
        {{2013, 6, 9, 0, 0, 0}, "2013年6月9日"},
        {{2013, 6, 9, 0, 5, 0}, "2013年6月9日0时5分"},
        {{2013, 12, 19, 23, 59, 59}, "2013年12月19日23时59分59秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GbkToUtf8(FormatQueryTime(c.time)), c.text);
    }
    EXPECT_EQ(FormatQueryTime({2013, 12, 19, 23, 59, 59}).size(), 26u);  // the longest there can be
}

}  // namespace
}  // namespace yjx
