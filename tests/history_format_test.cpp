#include <gtest/gtest.h>

#include "history/history_schema.h"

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

}  // namespace
}  // namespace yjx
