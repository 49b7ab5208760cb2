// One open record file: its fields, the record order (record n is the n-th rowid), the records
// marked deleted, the cursor, and small per-field windows of cached values. It notices other
// programs' commits through PRAGMA data_version and holds no read lock between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/store/field_value.h"
#include "platform/store/sqlite_statement.h"

namespace yjx {

class RecordTable {
public:
    // Null when the file is missing, not a database, or has no `records` table; `error` says why.
    static std::unique_ptr<RecordTable> Open(const std::string& path, std::string& error);
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    const std::string& Path() const { return path_; }
    const std::vector<FieldDef>& Fields() const { return fields_; }
    const FieldDef& Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    std::int64_t Count() const { return static_cast<std::int64_t>(rowids_.size()); }
    // SQLite's message for the last thing the file refused.
    const std::string& LastError() const { return lastError_; }

    // Re-reads the record order when another program has committed since we last looked.
    void Sync();

    // The stored value of field `index` in record n; nullptr when there is no such record.
    Value* Cell(std::int64_t n, int index);
    // Appends a record of stored values in field order; yields its record number, 0 on failure.
    std::int64_t Append(const std::vector<Value>& stored);

    void Mark(std::int64_t n) { marked_.insert(rowids_[static_cast<std::size_t>(n - 1)]); }
    // Removes the marked records all together or not at all.
    bool PurgeMarked();
    bool DeleteAll();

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
    bool LoadRowids();
    void AdoptRecordOrder(std::vector<std::int64_t> ids);
    void DropWindows();
    std::int64_t DataVersion();
    sqlite3_stmt* Update(int index);

    // Values of one field for a few consecutive records, as stored.
    struct Window {
        std::int64_t first = 0;  // record number of values[0]; 0 when empty
        std::vector<Value> values;
        Statement select;  // prepared when first needed
    };
    bool LoadWindow(std::int64_t n, Window& window, int index);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::vector<FieldDef> fields_;
    std::vector<std::int64_t> rowids_;  // record n is rowids_[n - 1]
    std::set<std::int64_t> marked_;     // by rowid, so that a reload keeps them
    std::int64_t dataVersion_ = -1;
    // Records 1..numberedCount_ hold their own number in this field, as the last NumberRecords left
    // them; -1 once anything may have changed that.
    int numberedField_ = -1;
    std::int64_t numberedCount_ = 0;
    std::vector<Window> windows_;
    Statement selectIds_, insert_, deleteRow_, deleteAll_, dataVersionStmt_;
    std::vector<Statement> updates_;  // one per field, prepared when first needed
    std::string lastError_;
};

}  // namespace yjx
