#include "platform/store/record_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "platform/store/field_conversion.h"

namespace yjx {
namespace {

// Values of one field fetched per read of the file: the program walks the records in order, so one
// query serves many records without keeping a statement (and with it a read lock on the file) open
// in between, and a search by one field reads only that field.
constexpr int kWindowRows = 1024;
// How long a change waits for another process's lock before it reports failure.
constexpr int kBusyTimeoutMs = 500;

}  // namespace

std::unique_ptr<RecordTable> RecordTable::Open(const std::string& path, std::string& error) {
    std::unique_ptr<RecordTable> table(new RecordTable);
    table->path_ = path;
    // One thread uses a connection, so SQLite's own locking is only overhead.
    const int rc =
        sqlite3_open_v2(path.c_str(), &table->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = table->db_ ? sqlite3_errmsg(table->db_) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_busy_timeout(table->db_, kBusyTimeoutMs);
    // Reads come straight from the mapped file instead of copies of every page; writes still go
    // through the rollback journal as always.
    Exec(table->db_, "PRAGMA mmap_size = 268435456");
    sqlite3_extended_result_codes(table->db_, 1);

    // Reading the schema is also what proves the file is a database at all.
    Statement info = Prepare(table->db_,
                             "SELECT p.name, p.type FROM sqlite_schema s, pragma_table_info('records') p "
                             "WHERE s.type = 'table' AND s.name = 'records' ORDER BY p.cid");
    if (!info) {
        error = sqlite3_errmsg(table->db_);
        return nullptr;
    }
    int step;
    while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        table->fields_.push_back({name ? name : "", TypeFromDeclared(type ? type : "")});
    }
    info.reset();
    if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(table->db_);
        return nullptr;
    }
    if (table->fields_.empty()) {
        error = "no table named records";
        return nullptr;
    }

    std::string columns;
    std::string places;
    for (const auto& f : table->fields_) {
        columns += (columns.empty() ? "" : ", ") + Quoted(f.name);
        places += places.empty() ? "?" : ",?";
    }
    sqlite3* db = table->db_;
    table->selectIds_ = Prepare(db, "SELECT rowid FROM records ORDER BY rowid");
    table->insert_ = Prepare(db, "INSERT INTO records(" + columns + ") VALUES(" + places + ")");
    table->deleteRow_ = Prepare(db, "DELETE FROM records WHERE rowid = ?");
    table->deleteAll_ = Prepare(db, "DELETE FROM records");
    table->dataVersionStmt_ = Prepare(db, "PRAGMA data_version");
    if (!table->selectIds_ || !table->insert_ || !table->deleteRow_ || !table->deleteAll_ ||
        !table->dataVersionStmt_) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    table->updates_.resize(table->fields_.size());
    table->windows_.resize(table->fields_.size());
    // The record order is read when first needed: the history's renumbering reads it anyway.
    return table;
}

RecordTable::~RecordTable() {
    // Statements go before the connection they belong to.
    windows_.clear();
    selectIds_.reset();
    insert_.reset();
    deleteRow_.reset();
    deleteAll_.reset();
    dataVersionStmt_.reset();
    updates_.clear();
    sqlite3_close_v2(db_);
}

bool RecordTable::Fail(const char* what) {
    lastError_ = std::string(what) + ": " + sqlite3_errmsg(db_);
    return false;
}

void RecordTable::DropWindows() {
    for (Window& w : windows_) {
        w.first = 0;
        w.values.clear();
    }
}

bool RecordTable::LoadRowids() {
    sqlite3_stmt* stmt = selectIds_.get();
    ResetOnExit reset(stmt);
    std::vector<std::int64_t> ids;
    ids.reserve(rowids_.size());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
    if (rc != SQLITE_DONE) return Fail("reading the record order");
    AdoptRecordOrder(std::move(ids));
    numberedField_ = -1;
    return true;
}

// The file's record order as just read: marks of records gone go with them.
void RecordTable::AdoptRecordOrder(std::vector<std::int64_t> ids) {
    rowids_ = std::move(ids);
    std::erase_if(marked_,
                  [&](std::int64_t id) { return !std::binary_search(rowids_.begin(), rowids_.end(), id); });
    DropWindows();
    cursor = std::clamp<std::int64_t>(cursor, 1, std::max<std::int64_t>(Count(), 1));
}

std::int64_t RecordTable::DataVersion() {
    sqlite3_stmt* stmt = dataVersionStmt_.get();
    ResetOnExit reset(stmt);
    return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
}

void RecordTable::Sync() {
    // Our own commits don't change the version; a failed look (the file busy, say) is retried at
    // the next call.
    const std::int64_t version = DataVersion();
    if (version != dataVersion_ && LoadRowids()) dataVersion_ = version;
}

bool RecordTable::NumberRecords(int index) {
    const FieldType type = Field(index).type;
    if (!IsNumeric(type)) return false;
    const std::int64_t version = DataVersion();
    const std::int64_t known =
        index == numberedField_ && version == dataVersion_ && numberedCount_ <= Count() ? numberedCount_ : 0;
    numberedField_ = -1;
    Statement scan = Prepare(
        db_, "SELECT rowid, " + Quoted(Field(index).name) + " FROM records WHERE rowid > ? ORDER BY rowid");
    if (!scan) return Fail("numbering the records");
    sqlite3_bind_int64(
        scan.get(), 1,
        known > 0 ? rowids_[static_cast<std::size_t>(known - 1)] : std::numeric_limits<std::int64_t>::min());
    std::vector<std::int64_t> ids(rowids_.begin(), rowids_.begin() + known);
    ids.reserve(rowids_.size());
    std::vector<std::pair<std::int64_t, Value>> writes;
    int rc;
    while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(scan.get(), 0));
        Value number;
        Converted(type, static_cast<std::int64_t>(ids.size()), number);
        number = Stored(type, std::move(number));
        if (Column(scan.get(), 1) != number) writes.emplace_back(ids.back(), std::move(number));
    }
    scan.reset();
    if (rc != SQLITE_DONE) return Fail("numbering the records");
    AdoptRecordOrder(std::move(ids));
    dataVersion_ = version;
    if (!writes.empty()) {
        sqlite3_stmt* update = Update(index);
        if (!update) return Fail("numbering the records");
        Transaction transaction(db_);
        if (!transaction.Began()) return Fail("numbering the records");
        for (const auto& [rowid, number] : writes) {
            ResetOnExit reset(update);
            Bind(update, 1, number);
            sqlite3_bind_int64(update, 2, rowid);
            if (sqlite3_step(update) != SQLITE_DONE) return Fail("numbering the records");
        }
        if (!transaction.Commit()) return Fail("numbering the records");
        DropWindows();
    }
    numberedField_ = index;
    numberedCount_ = Count();
    return true;
}

Value* RecordTable::Cell(std::int64_t n, int index) {
    if (n < 1 || n > Count()) return nullptr;
    Window& w = windows_[static_cast<std::size_t>(index)];
    const auto offset = n - w.first;
    if (w.first == 0 || offset < 0 || offset >= static_cast<std::int64_t>(w.values.size())) {
        if (!LoadWindow(n, w, index)) return nullptr;
        return &w.values.front();
    }
    return &w.values[static_cast<std::size_t>(offset)];
}

bool RecordTable::LoadWindow(std::int64_t n, Window& w, int index) {
    w.first = 0;
    w.values.clear();
    if (!w.select) {
        w.select = Prepare(db_, "SELECT rowid, " + Quoted(Field(index).name) +
                                    " FROM records WHERE rowid >= ? ORDER BY rowid LIMIT ?");
        if (!w.select) return Fail("reading a field");
    }
    sqlite3_stmt* stmt = w.select.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, rowids_[static_cast<std::size_t>(n - 1)]);
    sqlite3_bind_int(stmt, 2, kWindowRows);
    for (std::int64_t next = n; next <= Count() && sqlite3_step(stmt) == SQLITE_ROW; ++next) {
        if (sqlite3_column_int64(stmt, 0) != rowids_[static_cast<std::size_t>(next - 1)]) break;
        w.values.push_back(Column(stmt, 1));
    }
    if (w.values.empty()) return false;  // removed behind our back; Sync will notice
    w.first = n;
    return true;
}

sqlite3_stmt* RecordTable::Update(int index) {
    Statement& update = updates_[static_cast<std::size_t>(index)];
    if (!update)
        update = Prepare(db_, "UPDATE records SET " + Quoted(Field(index).name) + "=? WHERE rowid=?");
    return update.get();
}

std::int64_t RecordTable::Append(const std::vector<Value>& stored) {
    sqlite3_stmt* stmt = insert_.get();
    {
        ResetOnExit reset(stmt);
        for (std::size_t i = 0; i < stored.size(); ++i) Bind(stmt, static_cast<int>(i + 1), stored[i]);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            Fail("adding a record");
            return 0;
        }
    }
    const std::int64_t rowid = sqlite3_last_insert_rowid(db_);
    if (!rowids_.empty() && rowid < rowids_.back()) {
        LoadRowids();  // a reused rowid lands before the end; the file's order is what counts
    } else {
        rowids_.push_back(rowid);
    }
    const auto it = std::find(rowids_.begin(), rowids_.end(), rowid);
    return static_cast<std::int64_t>(it - rowids_.begin()) + 1;
}

bool RecordTable::PurgeMarked() {
    if (marked_.empty()) return true;
    const bool removed = [&] {
        Transaction transaction(db_);
        if (!transaction.Began()) return Fail("removing the marked records");
        for (const std::int64_t rowid : marked_) {
            ResetOnExit reset(deleteRow_.get());
            sqlite3_bind_int64(deleteRow_.get(), 1, rowid);
            if (sqlite3_step(deleteRow_.get()) != SQLITE_DONE) return Fail("removing the marked records");
        }
        return transaction.Commit() || Fail("removing the marked records");
    }();
    if (!removed) {
        LoadRowids();  // rolled back: the file is as it was, and so must our picture of it be
        return false;
    }
    numberedField_ = -1;  // the records behind the purged ones moved up
    std::erase_if(rowids_, [&](std::int64_t id) { return marked_.count(id) != 0; });
    marked_.clear();
    DropWindows();
    return true;
}

bool RecordTable::DeleteAll() {
    ResetOnExit reset(deleteAll_.get());
    if (sqlite3_step(deleteAll_.get()) != SQLITE_DONE) return Fail("deleting every record");
    rowids_.clear();
    marked_.clear();
    numberedCount_ = 0;
    DropWindows();
    return true;
}

}  // namespace yjx
