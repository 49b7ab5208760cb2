// The order of a file's records: record n is the n-th smallest rowid. Held as runs of consecutive
// rowids, which is what a history mostly is, so that a million records take a few bytes and taking
// the order from a numbering mark costs nothing per record.
#pragma once

#include <cstdint>
#include <vector>

namespace yjx {

class RecordOrder {
public:
    struct Run {
        std::int64_t first;   // its smallest rowid
        std::int64_t before;  // records in the runs ahead of it
    };

    std::int64_t Count() const { return count_; }
    const std::vector<Run>& Runs() const { return runs_; }
    std::int64_t RunLength(std::size_t i) const {
        return (i + 1 < runs_.size() ? runs_[i + 1].before : count_) - runs_[i].before;
    }
    // The rowid of record n; 0 when there is no such record.
    std::int64_t Key(std::int64_t n) const;
    // The record number of a rowid; 0 when no record has it.
    std::int64_t RecordOf(std::int64_t key) const;

    // Adds rowids first..last behind every one held; false, changing nothing, when they would not
    // come after them.
    bool Append(std::int64_t first, std::int64_t last);
    bool Append(std::int64_t rowid) { return Append(rowid, rowid); }
    void Erase(std::int64_t n);
    // Keeps records 1..n.
    void Truncate(std::int64_t n);
    void Clear() {
        runs_.clear();
        count_ = 0;
    }

private:
    std::size_t RunOf(std::int64_t n) const;  // the run holding record n, which must exist

    std::vector<Run> runs_;
    std::int64_t count_ = 0;
};

}  // namespace yjx
