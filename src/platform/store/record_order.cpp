/*
 * Maps record numbers to rowids and back by binary search over the sorted runs: by each run's
 * before for a number, by its first for a rowid. No run stores its length; it follows from the
 * next run's before or, for the last, from count_, so edits adjust only count_ and the befores
 * behind the change.
 */
#include "platform/store/record_order.h"

#include <algorithm>

namespace yjx {

std::size_t RecordOrder::RunOf(std::int64_t n) const {
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), n - 1,
                         [](std::int64_t index, const Run& run) { return index < run.before; });
    // Picks the last run whose before is at most n-1; with befores 0 and 3, record 4 lands in run
    // 1.
    return static_cast<std::size_t>(after - runs_.begin()) - 1;
}

std::int64_t RecordOrder::Key(std::int64_t n) const {
    if (n < 1 || n > count_) return 0;
    const Run& run = runs_[RunOf(n)];
    return run.first + (n - 1 - run.before);
}

std::int64_t RecordOrder::RecordOf(std::int64_t key) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), key,
                                        [](std::int64_t k, const Run& run) { return k < run.first; });
    if (after == runs_.begin()) return 0;
    const auto i = static_cast<std::size_t>(after - runs_.begin()) - 1;
    const std::int64_t offset = key - runs_[i].first;
    // A key past its run's end lies in a gap between runs.
    return offset < RunLength(i) ? runs_[i].before + offset + 1 : 0;
}

bool RecordOrder::Append(std::int64_t first, std::int64_t last) {
    if (last < first) return false;
    if (!runs_.empty()) {
        const std::int64_t held = runs_.back().first + RunLength(runs_.size() - 1) - 1;
        if (first <= held) return false;
        // A range that continues the last run just lengthens it, since its length comes from
        // count_.
        if (first != held + 1) runs_.push_back({first, count_});
    } else {
        runs_.push_back({first, 0});
    }
    count_ += last - first + 1;
    return true;
}

void RecordOrder::Erase(std::int64_t n) {
    if (n < 1 || n > count_) return;
    std::size_t i = RunOf(n);
    const std::int64_t offset = n - 1 - runs_[i].before;
    const std::int64_t length = RunLength(i);
    if (length == 1) {
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (offset == 0) {
        ++runs_[i].first;
        ++i;
    } else {
        ++i;
        // A record from the middle splits its run in two.
        if (offset < length - 1)
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i),
                         {runs_[i - 1].first + offset + 1, runs_[i - 1].before + offset + 1});
    }
    for (; i < runs_.size(); ++i) --runs_[i].before;
    --count_;
}

void RecordOrder::Truncate(std::int64_t n) {
    if (n >= count_) return;
    if (n <= 0) {
        Clear();
        return;
    }
    // The kept last run shortens by itself once count_ becomes n.
    runs_.resize(RunOf(n) + 1);
    count_ = n;
}

}  // namespace yjx
