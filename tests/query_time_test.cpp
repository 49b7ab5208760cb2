/*
 * Checks that FormatQueryTime always writes year, month and day, then hour, minute and second only
 * up to the last part that is not zero, keeping zeros in between (8时0分5秒). Its longest result is
 * 20 characters.
 */
#include "history/query_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace yjx {
namespace {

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
        EXPECT_EQ(FormatQueryTime(c.time).toStdString(), c.text);
    }
    EXPECT_EQ(FormatQueryTime({2013, 12, 19, 23, 59, 59}).size(), 20);  // the longest there can be
}

}  // namespace
}  // namespace yjx
