// Record-oriented access to SQLite files holding one table, `records`: record n is the n-th row in
// rowid order, fields are the table's columns, and every change is committed when it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/field_value.h"
#include "platform/text/text.h"

namespace yjx {

class RecordTable;

class RecordDatabase {
public:
    RecordDatabase();
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    // Writes a new file with an empty `records` table; fails rather than touch an existing file.
    static bool CreateFile(const std::string& path, const std::vector<FieldDef>& fields);

    // Opens an existing file read-write (read-only when the file is), never creating it; a relative
    // name resolves against the current directory. It becomes current, cursor at record 1. Fails
    // for a missing file, a file that is not a database, one without `records`, a file already open
    // here under the same full path, and one lacking a `required` field of a fitting type (text for
    // text, any number for a number, and never the row key itself). Other fields are left alone.
    bool Open(const std::string& fileName, const std::vector<FieldDef>& required = {});

    // A database is named by its file name without the folder and the last extension.
    std::string CurrentName() const;
    bool MakeCurrent(std::string_view name);
    bool IsOpen() const;
    // Closes the current database; none is current afterwards.
    void Close();
    // Whether the last failure came from a damaged file rather than a locked or read-only one.
    bool Damaged() const;

    // Why the last open or change failed (SQLite's message), for tests and logs; never shown.
    const std::string& LastError() const { return lastError_; }
    // Whether a read since the last call failed (the file locked or damaged) rather than finding
    // what it read; clears the mark.
    bool TakeReadFailure();

    // The operations below act on the current database.
    const std::vector<FieldDef>& Fields() const;
    std::int64_t RecordCount();
    bool GoTo(std::int64_t n);  // clamped to 1..count
    std::int64_t Cursor() const;

    // Fields by 1-based position or by name, names compared without regard to case. Inside a find
    // or mark predicate these read the record under test. An unknown field, or a read with no
    // database open, is fatal; a record that does not exist reads as empty.
    Value Read(int position);
    Value Read(std::string_view name);
    // Fatal unless the field is a text field holding text (an empty value reads as the empty text).
    Text ReadText(int position);
    Text ReadText(std::string_view name);
    // Fatal unless the field is numeric and holds a number (an empty value reads as 0).
    double ReadNumber(int position);
    double ReadNumber(std::string_view name);

    // The field of the record with this key, without moving the cursor, a text cut to its first
    // `chars` characters; empty for a record or field that does not exist (any longer). For showing
    // records, so it is never fatal.
    Value ReadShown(std::int64_t key, std::string_view name, int chars);
    // Fatal unless record n's field is a text field holding text or nothing; the text is not read.
    void RequireText(std::int64_t n, std::string_view name);

    // Record n's key, 0 when there is no record n. A key stays with its record while others come and go.
    std::int64_t KeyOf(std::int64_t n);
    // Moves the cursor to the record with this key; false when no record has it (any longer).
    bool GoToKey(std::int64_t key);

    // Writes n into the numeric field of every record n in one transaction, skipping records that
    // already hold n. False when the field is not numeric or the file refused the change.
    bool NumberRecords(std::string_view name);

    // Values in field order; omitted ones leave zero or empty (a field of no type is left to the
    // file), extra ones are ignored. Numbers are converted to the field's numeric type; text into a
    // numeric field, or a number into a text field, fails. The new record becomes the cursor.
    bool Add(const std::vector<Value>& values);
    // Values by field name; fields not named are left to the file's defaults.
    bool AddByName(const std::vector<std::pair<std::string_view, Value>>& values);

    // From the cursor to the last record; the first match becomes the cursor. False also when a
    // record could not be read.
    bool Find(const std::function<bool()>& predicate);
    // Whether any record's field holds exactly this value; false also when the file could not be read.
    // With the field indexed (AddIndex) this costs a look-up, not a walk through every record.
    bool Holds(std::string_view name, const Value& value);
    // Adds an index on the field to the file unless it has one. Other programs read the file as before.
    bool AddIndex(std::string_view name);
    // The same built in another thread while the program goes on; false when it is there already.
    bool AddIndexInBackground(std::string_view name);
    // Waits for an index being built in the background.
    void FinishIndexing();
    // Removes the record with this key, and only while its field `name` still holds `expected`;
    // false when it is gone or changed, or the file refused. The rest keep their order; cursor at
    // record 1.
    bool Delete(std::int64_t key, std::string_view name, const Value& expected);
    bool Clear();

private:
    int FieldIndex(std::string_view name) const;  // -1 when there is no such field
    int FieldIndexOrDie(std::string_view name) const;
    int FieldIndexOrDie(int position) const;
    const Value* CellAt(int index);
    Value ReadAt(int index);
    Text TextAt(int index);
    double NumberAt(int index);
    [[noreturn]] void FatalType(int index, const char* kind) const;
    bool Remember(bool ok);
    bool Insert(const std::vector<std::pair<int, Value>>& values);

    std::vector<std::unique_ptr<RecordTable>> tables_;
    RecordTable* current_ = nullptr;
    std::string lastError_;
};

}  // namespace yjx
