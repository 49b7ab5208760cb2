#include "platform/store/record_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "platform/store/field_conversion.h"
#include "platform/text/text.h"

namespace yjx {
namespace {

// Values of one field fetched per read of the file: the program walks the records in order, so one
// query serves many records without keeping a statement (and with it a read lock on the file) open
// in between, and a search by one field reads only that field.
constexpr int kWindowRows = 1024;
// How long one action waits for another program's lock before it reports failure. Locks met again
// within the quiet spell after a wait ran out fail at once, so that the many reads of one action
// (a repaint, a search) never add up to more than one wait.
constexpr auto kBusyWait = std::chrono::milliseconds(500);
constexpr auto kQuietSpell = std::chrono::milliseconds(1000);

bool Stepped(int rc) {
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<RecordTable> RecordTable::Open(const std::string& path, std::string& error) {
    std::unique_ptr<RecordTable> table(new RecordTable);
    table->path_ = path;
    // One thread uses a connection, so SQLite's own locking is only overhead. Reads are not memory
    // mapped: a file cut short by another program would end the process at the next read.
    const int rc =
        sqlite3_open_v2(path.c_str(), &table->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = table->db_ ? sqlite3_errmsg(table->db_) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3* db = table->db_;
    sqlite3_busy_handler(db, &RecordTable::OnBusy, table.get());
    sqlite3_extended_result_codes(db, 1);

    // Reading the schema is also what proves the file is a database at all.
    Statement info =
        Prepare(db,
                "SELECT p.name, p.type, p.pk, (SELECT count(*) FROM pragma_table_info('records') "
                "WHERE pk > 0) FROM sqlite_schema s, pragma_table_info('records') p "
                "WHERE s.type = 'table' AND s.name = 'records' ORDER BY p.cid");
    if (!info) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    int step;
    while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        FieldDef field{name ? name : "", TypeFromDeclared(type ? type : "")};
        // The one primary key column declared exactly INTEGER is the rowid under another name.
        const std::string declared = type ? type : "";
        field.isRowKey = sqlite3_column_int(info.get(), 2) > 0 && sqlite3_column_int(info.get(), 3) == 1 &&
                         declared.size() == 7 && sqlite3_strnicmp(declared.c_str(), "INTEGER", 7) == 0;
        table->fields_.push_back(std::move(field));
    }
    info.reset();
    if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    if (table->fields_.empty()) {
        error = "no table named records";
        return nullptr;
    }

    // A table without rowids has no record order to keep, and fails here.
    table->selectIds_ = Prepare(db, "SELECT rowid FROM records ORDER BY rowid");
    table->selectOne_ = Prepare(db, "SELECT 1 FROM records WHERE rowid = ?");
    table->deleteAll_ = Prepare(db, "DELETE FROM records");
    table->dataVersionStmt_ = Prepare(db, "PRAGMA data_version");
    if (!table->selectIds_ || !table->selectOne_ || !table->deleteAll_ || !table->dataVersionStmt_) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    table->windows_.resize(table->fields_.size());
    table->shownWindows_.resize(table->fields_.size());
    table->removes_.resize(table->fields_.size());
    // The record order is read when first needed: the history's renumbering reads it anyway.
    return table;
}

RecordTable::~RecordTable() {
    {
        // An index left unbuilt is built at the next start.
        std::lock_guard lock(indexerMutex_);
        if (indexerDb_) sqlite3_interrupt(indexerDb_);
    }
    FinishIndexing();
    // Statements go before the connection they belong to.
    windows_.clear();
    shownWindows_.clear();
    selectIds_.reset();
    selectOne_.reset();
    deleteAll_.reset();
    dataVersionStmt_.reset();
    inserts_.clear();
    removes_.clear();
    sqlite3_close_v2(db_);
}

int RecordTable::OnBusy(void* user, int count) {
    auto& table = *static_cast<RecordTable*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (table.indexing_) {
        // Our own index being committed: it ends by itself, and a read must not fail for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 1;
    }
    if (count == 0 && now >= table.busyUntil_ + kQuietSpell) table.busyUntil_ = now + kBusyWait;
    if (now >= table.busyUntil_) return 0;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(2), table.busyUntil_ - now));
    return 1;
}

bool RecordTable::Fail(const char* what) {
    lastError_ = std::string(what) + ": " + sqlite3_errmsg(db_);
    lastCode_ = sqlite3_extended_errcode(db_);
    return false;
}

bool RecordTable::Damage(const char* what) {
    // Rows that come back out of their key order: a broken tree that SQLite itself walks without
    // complaint, but where no record could be found again by its key.
    readFailed_ = true;
    lastError_ = std::string(what) + ": the records are out of order";
    lastCode_ = SQLITE_CORRUPT;
    return false;
}

bool RecordTable::Damaged() const {
    const int primary = lastCode_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool RecordTable::TakeReadFailure() {
    return std::exchange(readFailed_, false);
}

void RecordTable::DropWindows() {
    for (auto* windows : {&windows_, &shownWindows_}) {
        for (Window& w : *windows) {
            w.first = 0;
            w.values.clear();
        }
    }
}

bool RecordTable::LoadRowids() {
    sqlite3_stmt* stmt = selectIds_.get();
    ResetOnExit reset(stmt);
    RecordOrder order;
    bool ascending = true;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ascending = order.Append(sqlite3_column_int64(stmt, 0)) && ascending;
    if (rc != SQLITE_DONE) {
        readFailed_ = true;
        return Fail("reading the record order");
    }
    if (!ascending) return Damage("reading the record order");
    AdoptRecordOrder(std::move(order));
    numberedField_ = -1;
    markCurrent_ = false;
    return true;
}

// The file's record order as just read.
void RecordTable::AdoptRecordOrder(RecordOrder order) {
    order_ = std::move(order);
    DropWindows();
    cursor = std::clamp<std::int64_t>(cursor, 1, std::max<std::int64_t>(Count(), 1));
}

std::int64_t RecordTable::DataVersion() {
    sqlite3_stmt* stmt = dataVersionStmt_.get();
    ResetOnExit reset(stmt);
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        readFailed_ = true;
        Fail("looking for other programs' changes");
        return -1;
    }
    return sqlite3_column_int64(stmt, 0);
}

void RecordTable::Sync() {
    // Our own commits don't change the version. A failed look leaves the view as it was, marked as a
    // failed read, and is tried again at the next call.
    const std::int64_t version = DataVersion();
    if (version == -1 || version == dataVersion_) return;
    // A commit that kept the numbering mark true (our own index, say) changed no record order.
    const int numbered = numberedField_;
    if (numbered >= 0 && AdoptMark(numbered)) {
        numberedField_ = numbered;
        numberedCount_ = Count();
        dataVersion_ = version;
        return;
    }
    if (LoadRowids()) dataVersion_ = version;
}

namespace {

constexpr std::size_t kMostMarkedRuns = 256;
// Beyond this a history is read at every start; a crafted mark can make it hold no more than this.
constexpr std::int64_t kMostMarkedRecords = std::int64_t{1} << 24;

// SQLite's change counter of the file, from its header; nothing for a file in WAL mode, whose commits
// don't count there, or a header that can't be read.
std::optional<std::uint32_t> ChangeCounter(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[100] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (header[18] != 1 || header[19] != 1) return std::nullopt;
    return static_cast<std::uint32_t>(header[24]) << 24 | static_cast<std::uint32_t>(header[25]) << 16 |
           static_cast<std::uint32_t>(header[26]) << 8 | header[27];
}

}  // namespace

bool RecordTable::AdoptMark(int index) {
    Statement mark = Prepare(db_, "SELECT records, counter, runs FROM yjx_numbering WHERE field = ?");
    if (!mark) return false;  // no mark yet
    sqlite3_bind_text(mark.get(), 1, Field(index).name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(mark.get()) != SQLITE_ROW) return false;
    // The statement's read lock keeps other programs from committing until the counter is read.
    const auto counter = ChangeCounter(path_);
    if (!counter) return false;
    const std::int64_t records = sqlite3_column_int64(mark.get(), 0);
    // A mark no numbering of ours could have written is no mark.
    if (records < 0 || records > kMostMarkedRecords || sqlite3_column_int64(mark.get(), 1) != *counter)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mark.get(), 2));
    RecordOrder order;
    for (const Text& run : Split(text ? text : "", ",")) {
        const TextArray ends = Split(run, "-");
        if (ends.size() != 2) return false;
        const std::int64_t first = std::strtoll(ends[0].c_str(), nullptr, 10);
        const std::int64_t last = std::strtoll(ends[1].c_str(), nullptr, 10);
        if (last < first || last - first >= records - order.Count() || !order.Append(first, last))
            return false;
    }
    if (order.Count() != records) return false;
    AdoptRecordOrder(std::move(order));
    markCurrent_ = true;
    return true;
}

void RecordTable::WriteMark(int index, std::int64_t readAt) {
    markCurrent_ = false;
    // A file full of gaps is read again at the next start.
    if (order_.Runs().size() > kMostMarkedRuns) return;
    std::string runs;
    for (std::size_t i = 0; i < order_.Runs().size(); ++i) {
        const std::int64_t first = order_.Runs()[i].first;
        runs += (runs.empty() ? "" : ",") + std::to_string(first) + "-" +
                std::to_string(first + order_.RunLength(i) - 1);
    }
    // The mark goes in with the numbering it describes; a file that won't take it goes without.
    if (!Exec(db_, "SAVEPOINT mark")) return;
    bool written =
        Exec(db_,
             "CREATE TABLE IF NOT EXISTS yjx_numbering(field TEXT PRIMARY KEY, records INTEGER NOT NULL,"
             " counter INTEGER NOT NULL, runs TEXT NOT NULL)");
    // Our write lock is held by now, so the counter read here is the one this commit raises by one.
    const auto counter = ChangeCounter(path_);
    Statement put = written && counter
                        ? Prepare(db_, "INSERT OR REPLACE INTO yjx_numbering VALUES(?, ?, ?, ?)")
                        : nullptr;
    if (put) {
        sqlite3_bind_text(put.get(), 1, Field(index).name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(put.get(), 2, Count());
        sqlite3_bind_int64(put.get(), 3, static_cast<std::uint32_t>(*counter + 1));
        sqlite3_bind_text(put.get(), 4, runs.c_str(), -1, SQLITE_TRANSIENT);
        // Our write lock is held now: a commit by another program between our read of the record
        // order and here would make the mark describe an order the file no longer has.
        written = sqlite3_step(put.get()) == SQLITE_DONE && DataVersion() == readAt;
    } else {
        written = false;
    }
    put.reset();
    if (!written) Exec(db_, "ROLLBACK TO mark");
    Exec(db_, "RELEASE mark");
    markCurrent_ = written;
}

bool RecordTable::NumberRecords(int index) {
    const FieldType type = Field(index).type;
    if (!IsNumeric(type) || Field(index).isRowKey) return false;
    FinishIndexing();
    const std::int64_t version = DataVersion();
    if (version == -1) return false;
    const std::int64_t known =
        index == numberedField_ && version == dataVersion_ && numberedCount_ <= Count() ? numberedCount_ : 0;
    numberedField_ = -1;
    if (known == 0 && AdoptMark(index)) {
        dataVersion_ = version;
        numberedField_ = index;
        numberedCount_ = Count();
        return true;
    }
    Statement scan = Prepare(
        db_, "SELECT rowid, " + Quoted(Field(index).name) + " FROM records WHERE rowid > ? ORDER BY rowid");
    if (!scan) return Fail("numbering the records");
    sqlite3_bind_int64(scan.get(), 1, known > 0 ? Key(known) : std::numeric_limits<std::int64_t>::min());
    RecordOrder ids = order_;
    ids.Truncate(known);
    bool ascending = true;
    std::vector<std::pair<std::int64_t, Value>> writes;
    // After a delete every later record holds its old number, one too high: one UPDATE moves them all
    // down, as cheaply as any other program would, instead of one statement per record.
    bool onlyShiftedDown = true;
    int rc;
    while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
        const std::int64_t rowid = sqlite3_column_int64(scan.get(), 0);
        ascending = ids.Append(rowid) && ascending;
        const std::int64_t n = ids.Count();
        Value number;
        Converted(type, n, number);
        number = Stored(type, std::move(number));
        const Value held = Column(scan.get(), 1);
        if (held != number) {
            const auto* whole = std::get_if<std::int64_t>(&held);
            onlyShiftedDown =
                onlyShiftedDown && std::holds_alternative<std::int64_t>(number) && whole && *whole == n + 1;
            writes.emplace_back(rowid, std::move(number));
        } else if (!writes.empty()) {
            onlyShiftedDown = false;  // the records to move are not one run up to the end
        }
    }
    if (rc != SQLITE_DONE) {
        readFailed_ = true;
        return Fail("numbering the records");
    }
    scan.reset();
    if (!ascending) return Damage("numbering the records");
    AdoptRecordOrder(std::move(ids));
    dataVersion_ = version;
    if (!writes.empty() || !markCurrent_) {
        const std::string column = Quoted(Field(index).name);
        Transaction transaction(db_);
        if (!transaction.Began()) return writes.empty() || Fail("numbering the records");
        if (!writes.empty() && onlyShiftedDown) {
            Statement shift =
                Prepare(db_, "UPDATE records SET " + column + " = " + column + " - 1 WHERE rowid >= ?");
            if (!shift) return Fail("numbering the records");
            sqlite3_bind_int64(shift.get(), 1, writes.front().first);
            if (sqlite3_step(shift.get()) != SQLITE_DONE) return Fail("numbering the records");
        } else if (!writes.empty()) {
            Statement update = Prepare(db_, "UPDATE records SET " + column + " = ? WHERE rowid = ?");
            if (!update) return Fail("numbering the records");
            for (const auto& [rowid, number] : writes) {
                ResetOnExit reset(update.get());
                Bind(update.get(), 1, number);
                sqlite3_bind_int64(update.get(), 2, rowid);
                if (sqlite3_step(update.get()) != SQLITE_DONE) return Fail("numbering the records");
            }
        }
        WriteMark(index, version);
        if (!transaction.Commit()) {
            markCurrent_ = false;
            return writes.empty() || Fail("numbering the records");
        }
        if (!writes.empty()) DropWindows();
    }
    numberedField_ = index;
    numberedCount_ = Count();
    return true;
}

Value* RecordTable::Cell(std::int64_t n, int index) {
    return ShownCell(n, index, 0);
}

Value* RecordTable::ShownCell(std::int64_t n, int index, int chars) {
    if (n < 1 || n > Count()) return nullptr;
    Window& w = (chars > 0 ? shownWindows_ : windows_)[static_cast<std::size_t>(index)];
    const auto offset = n - w.first;
    if (w.first == 0 || offset < 0 || offset >= static_cast<std::int64_t>(w.values.size())) {
        const std::string column = Quoted(Field(index).name);
        const std::string value = chars > 0 ? "CASE WHEN typeof(" + column + ") = 'text' THEN substr(" +
                                                  column + ", 1, ?3) ELSE " + column + " END"
                                            : column;
        if (!LoadWindow(n, w,
                        "SELECT rowid, " + value + " FROM records WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2",
                        chars))
            return nullptr;
        return &w.values.front();
    }
    return &w.values[static_cast<std::size_t>(offset)];
}

bool RecordTable::LoadWindow(std::int64_t n, Window& w, const std::string& sql, int chars) {
    w.first = 0;
    w.values.clear();
    if (!w.select) {
        w.select = Prepare(db_, sql);
        if (!w.select) {
            readFailed_ = true;
            return Fail("reading a field");
        }
    }
    sqlite3_stmt* stmt = w.select.get();
    ResetOnExit reset(stmt);
    sqlite3_bind_int64(stmt, 1, Key(n));
    sqlite3_bind_int(stmt, 2, kWindowRows);
    if (chars > 0) sqlite3_bind_int(stmt, 3, chars);
    int rc = SQLITE_DONE;
    for (std::int64_t next = n; next <= Count() && (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++next) {
        if (sqlite3_column_int64(stmt, 0) != Key(next)) break;
        w.values.push_back(Column(stmt, 1));
    }
    if (!Stepped(rc)) {
        w.values.clear();
        readFailed_ = true;
        return Fail("reading a field");
    }
    if (w.values.empty()) return false;  // removed behind our back; Sync will notice
    w.first = n;
    return true;
}

std::string RecordTable::StorageClass(std::int64_t n, int index) {
    if (n < 1 || n > Count()) return "null";
    // typeof() is answered from the record's header, so a huge text is not read for it.
    Statement query =
        Prepare(db_, "SELECT typeof(" + Quoted(Field(index).name) + ") FROM records WHERE rowid = ?");
    if (!query) return "null";
    sqlite3_bind_int64(query.get(), 1, Key(n));
    const int rc = sqlite3_step(query.get());
    if (rc == SQLITE_ROW) return reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
    if (!Stepped(rc)) {
        readFailed_ = true;
        Fail("reading a field");
    }
    return "null";
}

bool RecordTable::Holds(int index, const Value& stored) {
    Statement query = Prepare(
        db_, "SELECT 1 FROM records WHERE " + Quoted(Field(index).name) + " = ? COLLATE BINARY LIMIT 1");
    if (!query) {
        readFailed_ = true;
        return Fail("searching a field");
    }
    Bind(query.get(), 1, stored);
    const int rc = sqlite3_step(query.get());
    if (!Stepped(rc)) {
        readFailed_ = true;
        return Fail("searching a field");
    }
    return rc == SQLITE_ROW;
}

std::string RecordTable::IndexSql(int index) const {
    const std::string& name = Field(index).name;
    return "CREATE INDEX IF NOT EXISTS " + Quoted("records_" + name) + " ON records(" + Quoted(name) +
           " COLLATE BINARY)";
}

bool RecordTable::AddIndex(int index) {
    FinishIndexing();
    return Exec(db_, IndexSql(index).c_str()) || Fail("indexing a field");
}

bool RecordTable::AddIndexInBackground(int index) {
    if (indexer_.joinable()) return false;
    Statement held = Prepare(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?");
    if (!held) return false;
    const std::string name = "records_" + Field(index).name;
    sqlite3_bind_text(held.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(held.get()) != SQLITE_DONE) return false;  // there already, or unreadable
    held.reset();
    indexing_ = true;
    indexer_ = std::thread([this, sql = IndexSql(index)] { BuildIndex(sql); });
    return true;
}

void RecordTable::BuildIndex(const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        {
            std::lock_guard lock(indexerMutex_);
            indexerDb_ = db;
        }
        // A file another program is busy with goes without the index until the next start.
        sqlite3_busy_timeout(db, 1000);
        if (Exec(db, "BEGIN IMMEDIATE")) {
            // An index changes no record: a numbering mark that was true stays true through it.
            const auto counter = ChangeCounter(path_);
            Statement keep =
                counter ? Prepare(db, "UPDATE yjx_numbering SET counter = ?1 WHERE counter = ?2") : nullptr;
            if (keep) {
                sqlite3_bind_int64(keep.get(), 1, static_cast<std::uint32_t>(*counter + 1));
                sqlite3_bind_int64(keep.get(), 2, *counter);
                sqlite3_step(keep.get());
            }
            keep.reset();
            if (!Exec(db, sql.c_str()) || !Exec(db, "COMMIT")) Exec(db, "ROLLBACK");
        }
        std::lock_guard lock(indexerMutex_);
        indexerDb_ = nullptr;
    }
    sqlite3_close_v2(db);
    indexing_ = false;
}

void RecordTable::FinishIndexing() {
    if (indexer_.joinable()) indexer_.join();
}

std::int64_t RecordTable::Append(const std::vector<std::pair<int, Value>>& stored) {
    FinishIndexing();
    std::vector<int> indexes;
    for (const auto& [index, value] : stored) indexes.push_back(index);
    Statement& insert = inserts_[indexes];
    if (!insert) {
        std::string columns;
        std::string places;
        for (const int index : indexes) {
            columns += (columns.empty() ? "" : ", ") + Quoted(Field(index).name);
            places += places.empty() ? "?" : ", ?";
        }
        insert = indexes.empty()
                     ? Prepare(db_, "INSERT INTO records DEFAULT VALUES")
                     : Prepare(db_, "INSERT INTO records(" + columns + ") VALUES(" + places + ")");
        if (!insert) {
            inserts_.erase(indexes);
            Fail("adding a record");
            return 0;
        }
    }
    sqlite3_stmt* stmt = insert.get();
    {
        ResetOnExit reset(stmt);
        for (std::size_t i = 0; i < stored.size(); ++i) Bind(stmt, static_cast<int>(i + 1), stored[i].second);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            Fail("adding a record");
            return 0;
        }
    }
    markCurrent_ = false;
    const std::int64_t rowid = sqlite3_last_insert_rowid(db_);
    {
        // Done only once it reads back: a damaged file can take a row it will never show again.
        ResetOnExit reset(selectOne_.get());
        sqlite3_bind_int64(selectOne_.get(), 1, rowid);
        if (sqlite3_step(selectOne_.get()) != SQLITE_ROW) {
            Fail("reading back the added record");
            return 0;
        }
    }
    // A reused rowid lands before the end; the file's order is what counts.
    if (!order_.Append(rowid)) LoadRowids();
    return RecordOf(rowid);
}

bool RecordTable::Remove(std::int64_t key, int index, const Value& stored) {
    FinishIndexing();
    Statement& remove = removes_[static_cast<std::size_t>(index)];
    if (!remove) {
        remove =
            Prepare(db_, "DELETE FROM records WHERE rowid = ? AND " + Quoted(Field(index).name) + " IS ?");
        if (!remove) return Fail("removing a record");
    }
    const std::int64_t n = RecordOf(key);
    // While every record holds its number, the records behind this one move down by one in the same
    // transaction, as any other program would do it: nothing is read to find them.
    const int numbered = numberedField_;
    const bool renumber = numbered >= 0 && n > 0 && numberedCount_ == Count() && WholeNumbers(numbered);
    Transaction transaction(db_);
    if (!transaction.Began()) return Fail("removing a record");
    {
        ResetOnExit reset(remove.get());
        sqlite3_bind_int64(remove.get(), 1, key);
        Bind(remove.get(), 2, stored);
        if (sqlite3_step(remove.get()) != SQLITE_DONE) return Fail("removing a record");
    }
    markCurrent_ = false;
    if (sqlite3_changes(db_) != 1) {
        lastError_ = "removing a record: it is gone or has changed";
        return false;
    }
    // Our write lock is held: the version tells whether anybody committed since we last looked.
    const bool shifted = renumber && DataVersion() == dataVersion_ && ShiftDown(numbered, key);
    if (n > 0) order_.Erase(n);
    if (shifted) {
        WriteMark(numbered, dataVersion_);
        numberedCount_ = Count();
    } else if (numberedField_ >= 0 && n > 0 && n <= numberedCount_) {
        numberedCount_ = n - 1;  // the records behind it moved up, and their numbers with them
    }
    DropWindows();
    if (!transaction.Commit()) {
        Fail("removing a record");
        markCurrent_ = false;
        numberedField_ = -1;
        LoadRowids();  // the record is still there
        return false;
    }
    return true;
}

bool RecordTable::WholeNumbers(int index) const {
    Value number;
    Converted(Field(index).type, std::int64_t{1}, number);
    return std::holds_alternative<std::int64_t>(Stored(Field(index).type, std::move(number)));
}

bool RecordTable::ShiftDown(int index, std::int64_t afterKey) {
    const std::string column = Quoted(Field(index).name);
    Statement shift = Prepare(db_, "UPDATE records SET " + column + " = " + column + " - 1 WHERE rowid > ?");
    if (!shift) return false;
    sqlite3_bind_int64(shift.get(), 1, afterKey);
    return sqlite3_step(shift.get()) == SQLITE_DONE;
}

bool RecordTable::RemoveAll() {
    FinishIndexing();
    {
        // Zeroing every freed page one by one is what makes a plain delete of many records slow; the
        // VACUUM below leaves none of them in the file instead.
        Statement setting = Prepare(db_, "PRAGMA secure_delete");
        const bool secure =
            setting && sqlite3_step(setting.get()) == SQLITE_ROW && sqlite3_column_int(setting.get(), 0);
        setting.reset();
        Exec(db_, "PRAGMA secure_delete = OFF");
        ResetOnExit reset(deleteAll_.get());
        const bool deleted = sqlite3_step(deleteAll_.get()) == SQLITE_DONE || Fail("deleting every record");
        if (secure) Exec(db_, "PRAGMA secure_delete = ON");
        if (!deleted) return false;
    }
    // The records are gone either way; a VACUUM refused (another program reading, say) leaves their
    // bytes in free pages until the next delete of everything.
    if (!Exec(db_, "VACUUM")) Fail("vacuuming after deleting every record");
    markCurrent_ = false;
    order_.Clear();
    numberedCount_ = 0;
    DropWindows();
    return true;
}

}  // namespace yjx
