// One open record file: its fields, the record order (record n is the n-th rowid), the cursor, and
// small per-field windows of cached values. It notices other programs' commits through
// PRAGMA data_version and holds no read lock between calls.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/field_value.h"
#include "platform/store/record_order.h"
#include "platform/store/sqlite_statement.h"

namespace yjx {

class RecordTable {
public:
    // Null when the file is missing, not a database, or has no `records` table with a rowid; `error`
    // says why.
    static std::unique_ptr<RecordTable> Open(const std::string& path, std::string& error);
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    const std::string& Path() const { return path_; }
    const std::vector<FieldDef>& Fields() const { return fields_; }
    const FieldDef& Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    std::int64_t Count() const { return order_.Count(); }
    // SQLite's message for the last thing the file refused.
    const std::string& LastError() const { return lastError_; }
    // Whether that was because the file is damaged, not merely locked or read-only.
    bool Damaged() const;

    // Re-reads the record order when another program has committed since we last looked.
    void Sync();
    // Whether a read since the last call failed (the file locked or damaged) rather than finding
    // nothing; clears the mark.
    bool TakeReadFailure();

    // The stored value of field `index` in record n; nullptr when there is no such record or it
    // could not be read.
    Value* Cell(std::int64_t n, int index);
    // The same with a text cut to its first `chars` characters, for showing.
    Value* ShownCell(std::int64_t n, int index, int chars);
    // SQLite's storage class of the value ("text", "null", …) without reading the value itself.
    std::string StorageClass(std::int64_t n, int index);

    std::int64_t Key(std::int64_t n) const { return order_.Key(n); }
    // The record number of a key; 0 when no record has it.
    std::int64_t RecordOf(std::int64_t key) const { return order_.RecordOf(key); }

    // Whether any record's field `index` holds exactly `stored`; false also when it could not be read.
    bool Holds(int index, const Value& stored);
    // An index on the field, so that Holds takes a look-up instead of a walk through every record.
    bool AddIndex(int index);
    // The same built on a connection of its own in another thread, so that nobody waits for it;
    // false when the field has it already. Reads go on meanwhile; a change waits for it to end.
    bool AddIndexInBackground(int index);
    void FinishIndexing();

    // Appends a record of stored values for the given fields; the others are left to the file's
    // defaults. Yields its record number, 0 on failure.
    std::int64_t Append(const std::vector<std::pair<int, Value>>& stored);
    // Removes the record with this key if field `index` still holds `stored`; false otherwise.
    bool Remove(std::int64_t key, int index, const Value& stored);
    bool RemoveAll();

    // Writes n into the numeric field `index` of every record n in one transaction, skipping records
    // that already hold n. When nothing but our own additions happened since the last numbering,
    // only the added records are read.
    bool NumberRecords(int index);

    std::string name;  // how the program names this database
    std::int64_t cursor = 1;
    std::int64_t underTest = 0;  // the record a predicate reads, 0 outside predicates

private:
    RecordTable() = default;
    bool Fail(const char* what);
    std::string IndexSql(int index) const;
    void BuildIndex(const std::string& sql);
    bool Damage(const char* what);
    bool LoadRowids();
    // The mark of the last numbering, kept in the file beside the records: the record order as runs
    // of rowids, and SQLite's change counter of the file once that numbering was committed. While
    // the counter is unchanged nobody has written to the file since, and the order need not be read.
    bool AdoptMark(int index);
    // `readAt`: the data version at which the record order was read.
    void WriteMark(int index, std::int64_t readAt);
    void AdoptRecordOrder(RecordOrder order);
    // Whether numbers in the field are stored as whole numbers, which a shift by one keeps right.
    bool WholeNumbers(int index) const;
    // Moves the numbers of every record after the key down by one.
    bool ShiftDown(int index, std::int64_t afterKey);
    void DropWindows();
    std::int64_t DataVersion();
    static int OnBusy(void* table, int count);

    // Values of one field for a few consecutive records, as stored (or cut, for showing).
    struct Window {
        std::int64_t first = 0;  // record number of values[0]; 0 when empty
        std::vector<Value> values;
        Statement select;  // prepared when first needed
    };
    bool LoadWindow(std::int64_t n, Window& window, const std::string& sql, int chars);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::vector<FieldDef> fields_;
    RecordOrder order_;
    std::int64_t dataVersion_ = -1;
    // Records 1..numberedCount_ hold their own number in this field, as the last NumberRecords left
    // them; -1 once anything may have changed that.
    int numberedField_ = -1;
    std::int64_t numberedCount_ = 0;
    std::vector<Window> windows_;
    std::vector<Window> shownWindows_;
    Statement selectIds_, selectOne_, deleteAll_, dataVersionStmt_;
    std::map<std::vector<int>, Statement> inserts_;  // by the fields they fill
    std::vector<Statement> removes_;                 // by the field they check
    std::string lastError_;
    int lastCode_ = 0;
    bool readFailed_ = false;
    bool markCurrent_ = false;  // the file's mark describes the record order we hold
    std::thread indexer_;
    std::atomic<bool> indexing_{false};
    std::mutex indexerMutex_;
    sqlite3* indexerDb_ = nullptr;  // while it runs, under the mutex, to interrupt it
    // A lock held by another program is waited for until then, once per spell of locks.
    std::chrono::steady_clock::time_point busyUntil_{};
};

}  // namespace yjx
