/*
 * Checks RecordOrder, which numbers ascending rowids as records 1, 2, 3… and holds them as runs of
 * consecutive rowids. ExpectSame compares both lookups, Key from record number and RecordOf from
 * rowid, against a plain sorted vector. It also checks that out-of-range numbers and absent rowids
 * give 0. The tests cover random erasures, which appends are accepted, and truncation.
 */
#include "platform/store/record_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace yjx {
namespace {

// Every record and key looked up both ways, against the plain list of rowids it stands for.
void ExpectSame(const RecordOrder& order, const std::vector<std::int64_t>& ids) {
    ASSERT_EQ(order.Count(), static_cast<std::int64_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(order.Key(static_cast<std::int64_t>(i) + 1), ids[i]) << "record " << i + 1;
        ASSERT_EQ(order.RecordOf(ids[i]), static_cast<std::int64_t>(i) + 1) << "rowid " << ids[i];
    }
    // 0, -1 and Count()+1 all lie outside 1..Count.
    for (const std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, order.Count() + 1})
        EXPECT_EQ(order.Key(n), 0);
    // Probes from -2 to two past the largest rowid, or to 3 when empty, so gaps and both ends are
    // covered.
    for (std::int64_t key = -2; key <= (ids.empty() ? 3 : ids.back() + 2); ++key) {
        if (!std::binary_search(ids.begin(), ids.end(), key)) {
            ASSERT_EQ(order.RecordOf(key), 0) << key;
        }
    }
}

TEST(RecordOrderTest, RemovalsFromAnyPlaceOfAnyRunKeepEveryRecordFindable) {
    // A fixed seed makes every run erase in the same order.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        RecordOrder order;
        std::vector<std::int64_t> ids;
        std::int64_t next = 1;
        for (int i = 0; i < 60; ++i) {
            next += random() % 4 == 0 ? 1 + random() % 5 : 0;  // a gap now and then starts a new run
            ASSERT_TRUE(order.Append(next));
            ids.push_back(next++);
        }
        while (!ids.empty()) {
            const auto at = random() % ids.size();
            // Erase takes a 1-based record number, hence at + 1.
            order.Erase(static_cast<std::int64_t>(at) + 1);
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
            ExpectSame(order, ids);
        }
        EXPECT_TRUE(order.Runs().empty());
    }
}

TEST(RecordOrderTest, OnlyRowidsAboveEveryHeldOneAreAppended) {
    RecordOrder order;
    EXPECT_TRUE(order.Append(5, 9));
    EXPECT_TRUE(order.Append(10));
    // 10 directly follows 9, so it extends the one run.
    EXPECT_EQ(order.Runs().size(), 1u);
    for (const auto& [first, last] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 10}, {3, 4}, {12, 11}})
        EXPECT_FALSE(order.Append(first, last)) << first << "-" << last;
    // After the refused held, lower and reversed ranges, 20-21 is accepted despite the gap.
    EXPECT_TRUE(order.Append(20, 21));
    ExpectSame(order, {5, 6, 7, 8, 9, 10, 20, 21});
}

TEST(RecordOrderTest, TruncateKeepsTheFirstRecordsAndAppendsAfterThem) {
    RecordOrder order;
    order.Append(1, 3);
    order.Append(7, 9);
    // Keeps records 1..4, that is rowids 1, 2, 3 and 7, and drops 8 and 9.
    order.Truncate(4);
    ExpectSame(order, {1, 2, 3, 7});
    EXPECT_TRUE(order.Append(8));  // 8 was cut off, so it may come back
    ExpectSame(order, {1, 2, 3, 7, 8});
    order.Truncate(0);
    ExpectSame(order, {});
}

}  // namespace
}  // namespace yjx
