#include "platform/record_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "platform/codec.h"
#include "platform/fatal.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace yjx {
namespace {

// Values of one field fetched per read of the file: the program walks the records in order, so one
// query serves many records without keeping a statement (and with it a read lock on the file) open
// in between, and a search by one field reads only that field.
constexpr int kWindowRows = 1024;
// How long a change waits for another process's lock before it reports failure.
constexpr int kBusyTimeoutMs = 500;

struct StmtDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Resets a statement when the step that uses it is done, whichever way it ends.
struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

FieldType TypeFromDeclared(const std::string& declared) {
    const std::string t = Upper(declared);
    if (Contains(t, "CHAR") || Contains(t, "CLOB") || Contains(t, "TEXT")) return FieldType::Text;
    if (Contains(t, "BYTE") || Contains(t, "TINYINT")) return FieldType::Byte;
    if (Contains(t, "SMALLINT") || Contains(t, "INT16")) return FieldType::Int16;
    if (Contains(t, "BIGINT") || Contains(t, "INT64") || Contains(t, "INTEGER")) return FieldType::Int64;
    if (Contains(t, "INT")) return FieldType::Int32;
    if (Contains(t, "FLOAT")) return FieldType::Float;
    if (Contains(t, "REAL") || Contains(t, "DOUB")) return FieldType::Double;
    if (Contains(t, "NUMERIC") || Contains(t, "DECIMAL") || Contains(t, "NUMBER")) return FieldType::Numeric;
    return FieldType::Other;
}

const char* DeclaredFromType(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return "TEXT";
        case FieldType::Byte:
            return "TINYINT";
        case FieldType::Int16:
            return "SMALLINT";
        case FieldType::Int32:
            return "INT";
        case FieldType::Int64:
            return "BIGINT";
        case FieldType::Float:
            return "FLOAT";
        case FieldType::Double:
            return "DOUBLE";
        case FieldType::Numeric:
            return "NUMERIC";
        case FieldType::Other:
            break;
    }
    return "BLOB";
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Field names are compared without regard to case; most lookups spell them exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a == b || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                          return AsciiLower(x) == AsciiLower(y);
                      }));
}

std::int64_t Truncated(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}

// The value a field of `type` stores for `value`, texts still GBK; false when the kinds don't fit.
bool Converted(FieldType type, const Value& value, Value& out) {
    if (std::holds_alternative<Blob>(value) || type == FieldType::Other) return false;
    if (std::holds_alternative<std::monostate>(value)) {
        out = type == FieldType::Text ? Value(Text()) : Value(std::int64_t{0});
        return true;
    }
    const bool isText = std::holds_alternative<Text>(value);
    if ((type == FieldType::Text) != isText) return false;
    if (isText) {
        out = value;
        return true;
    }
    const bool isInt = std::holds_alternative<std::int64_t>(value);
    const double d = isInt ? static_cast<double>(std::get<std::int64_t>(value)) : std::get<double>(value);
    const std::int64_t i = isInt ? std::get<std::int64_t>(value) : Truncated(d);
    switch (type) {
        case FieldType::Byte:
            out = std::int64_t{static_cast<std::uint8_t>(i)};
            break;
        case FieldType::Int16:
            out = std::int64_t{static_cast<std::int16_t>(i)};
            break;
        case FieldType::Int32:
            out = std::int64_t{static_cast<std::int32_t>(i)};
            break;
        case FieldType::Int64:
            out = i;
            break;
        case FieldType::Float:
            out = static_cast<double>(static_cast<float>(d));
            break;
        case FieldType::Double:
            out = d;
            break;
        default:  // numeric keeps whole numbers whole
            out = value;
            break;
    }
    return true;
}

// What the file holds after storing `v` (texts UTF-8), so that the cache matches a re-read.
Value Stored(FieldType type, Value v) {
    if (auto* text = std::get_if<Text>(&v)) return GbkToUtf8(*text);
    // NUMERIC affinity keeps a whole real as an integer.
    if (auto* d = std::get_if<double>(&v);
        d && type == FieldType::Numeric && std::floor(*d) == *d && std::abs(*d) < 9.2e18)
        return static_cast<std::int64_t>(*d);
    return v;
}

int Bind(sqlite3_stmt* stmt, int index, const Value& stored) {
    if (auto* i = std::get_if<std::int64_t>(&stored)) return sqlite3_bind_int64(stmt, index, *i);
    if (auto* d = std::get_if<double>(&stored)) return sqlite3_bind_double(stmt, index, *d);
    if (auto* t = std::get_if<Text>(&stored))
        return sqlite3_bind_text(stmt, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(stmt, index);
}

// Texts come back as stored (UTF-8); they are converted only when the program reads them.
Value Column(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(stmt, column)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, column);
        case SQLITE_TEXT:
            return Text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        case SQLITE_BLOB:
            return Blob{};
        default:
            return std::monostate{};
    }
}

std::string DatabaseName(const std::string& fileName) {
    std::filesystem::path p(fileName);
    return p.stem().string();
}

}  // namespace

struct RecordDatabase::Table {
    sqlite3* db = nullptr;
    std::string path;
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<std::int64_t> rowids;  // record n is rowids[n - 1]
    std::set<std::int64_t> marked;     // by rowid, so that a reload keeps them
    std::int64_t cursor = 1;
    std::int64_t underTest = 0;  // the record a predicate reads, 0 outside predicates
    std::int64_t dataVersion = -1;
    int batchDepth = 0;
    // Records 1..numberedCount hold their own number in this field, as the last NumberRecords left
    // them; -1 once anything may have changed that.
    int numberedField = -1;
    std::int64_t numberedCount = 0;

    // Per field, the values of a few consecutive records as stored.
    struct Window {
        std::int64_t first = 0;  // record number of values[0]; 0 when empty
        std::vector<Value> values;
        Stmt select;  // prepared when first needed
    };
    std::vector<Window> windows;

    Stmt selectIds, insert, deleteRow, deleteAll, dataVersionStmt;
    std::vector<Stmt> updates;  // one per field, prepared when first needed

    ~Table() {
        windows.clear();
        selectIds.reset();
        insert.reset();
        deleteRow.reset();
        deleteAll.reset();
        dataVersionStmt.reset();
        updates.clear();
        if (batchDepth > 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    Stmt Prepare(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return Stmt(stmt);
    }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::int64_t Count() const { return static_cast<std::int64_t>(rowids.size()); }

    void DropWindow() {
        for (Window& w : windows) {
            w.first = 0;
            w.values.clear();
        }
    }

    bool LoadRowids() {
        sqlite3_stmt* stmt = selectIds.get();
        Reset reset{stmt};
        std::vector<std::int64_t> ids;
        ids.reserve(rowids.size());
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
        if (rc != SQLITE_DONE) return false;
        AdoptRecordOrder(std::move(ids));
        numberedField = -1;
        return true;
    }

    // The file's record order as just read: marks of records gone go with them.
    void AdoptRecordOrder(std::vector<std::int64_t> ids) {
        rowids = std::move(ids);
        std::erase_if(marked,
                      [&](std::int64_t id) { return !std::binary_search(rowids.begin(), rowids.end(), id); });
        DropWindow();
        cursor = std::clamp<std::int64_t>(cursor, 1, std::max<std::int64_t>(Count(), 1));
    }

    std::int64_t DataVersion() {
        sqlite3_stmt* stmt = dataVersionStmt.get();
        Reset reset{stmt};
        return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    }

    // Another process may have changed the file since we last looked; our own commits don't count.
    void Sync() {
        if (batchDepth > 0) return;
        const std::int64_t version = DataVersion();
        // A failed look (the file busy, say) is retried at the next call.
        if (version != dataVersion && LoadRowids()) dataVersion = version;
    }

    // Record n gets the number n in field `index`. One pass reads the record order and the field
    // together, and only records holding something else are written, all in one transaction. When
    // nothing but our own additions happened since the last numbering, only the added records are read.
    bool NumberRecords(int index) {
        const FieldType type = fields[static_cast<std::size_t>(index)].type;
        if (!IsNumeric(type)) return false;
        const std::int64_t version = DataVersion();
        const std::int64_t known =
            index == numberedField && version == dataVersion && numberedCount <= Count() ? numberedCount : 0;
        numberedField = -1;
        Stmt scan = Prepare("SELECT rowid, " + Quoted(fields[static_cast<std::size_t>(index)].name) +
                            " FROM records WHERE rowid > ? ORDER BY rowid");
        if (!scan) return false;
        sqlite3_bind_int64(scan.get(), 1,
                           known > 0 ? rowids[static_cast<std::size_t>(known - 1)]
                                     : std::numeric_limits<std::int64_t>::min());
        std::vector<std::int64_t> ids(rowids.begin(), rowids.begin() + known);
        ids.reserve(rowids.size());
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
        if (rc != SQLITE_DONE) return false;
        AdoptRecordOrder(std::move(ids));
        if (batchDepth == 0) dataVersion = version;

        sqlite3_stmt* update = writes.empty() ? nullptr : Update(index);
        const bool ok = writes.empty() || (update && AllOrNothing([&] {
                                               for (const auto& [rowid, number] : writes) {
                                                   Reset reset{update};
                                                   Bind(update, 1, number);
                                                   sqlite3_bind_int64(update, 2, rowid);
                                                   if (sqlite3_step(update) != SQLITE_DONE) return false;
                                               }
                                               return true;
                                           }));
        if (ok) {
            numberedField = index;
            numberedCount = Count();
        }
        return ok;
    }

    // The stored value of field `index` in record n, or nullptr when there is no such record.
    Value* Cell(std::int64_t n, int index) {
        if (n < 1 || n > Count()) return nullptr;
        Window& w = windows[static_cast<std::size_t>(index)];
        const auto offset = n - w.first;
        if (w.first == 0 || offset < 0 || offset >= static_cast<std::int64_t>(w.values.size())) {
            if (!LoadWindow(n, w, index)) return nullptr;
            return &w.values.front();
        }
        return &w.values[static_cast<std::size_t>(offset)];
    }

    bool LoadWindow(std::int64_t n, Window& w, int index) {
        w.first = 0;
        w.values.clear();
        if (!w.select) {
            w.select = Prepare("SELECT rowid, " + Quoted(fields[static_cast<std::size_t>(index)].name) +
                               " FROM records WHERE rowid >= ? ORDER BY rowid LIMIT ?");
            if (!w.select) return false;
        }
        sqlite3_stmt* stmt = w.select.get();
        Reset reset{stmt};
        sqlite3_bind_int64(stmt, 1, rowids[static_cast<std::size_t>(n - 1)]);
        sqlite3_bind_int(stmt, 2, kWindowRows);
        for (std::int64_t next = n; next <= Count() && sqlite3_step(stmt) == SQLITE_ROW; ++next) {
            if (sqlite3_column_int64(stmt, 0) != rowids[static_cast<std::size_t>(next - 1)]) break;
            w.values.push_back(Column(stmt, 1));
        }
        if (w.values.empty()) return false;  // removed behind our back; Sync will notice
        w.first = n;
        return true;
    }

    sqlite3_stmt* Update(int index) {
        if (!updates[static_cast<std::size_t>(index)]) {
            updates[static_cast<std::size_t>(index)] =
                Prepare("UPDATE records SET " + Quoted(fields[static_cast<std::size_t>(index)].name) +
                        "=? WHERE rowid=?");
        }
        return updates[static_cast<std::size_t>(index)].get();
    }

    // Runs the changes as one unit: a transaction of their own, or a savepoint inside a running
    // batch, so that a failure part-way leaves nothing of them behind either way.
    bool AllOrNothing(const std::function<bool()>& changes) {
        const bool outer = batchDepth == 0;
        bool ok = Exec(outer ? "BEGIN" : "SAVEPOINT unit") && changes();
        if (outer) {
            ok = ok && Exec("COMMIT");
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        } else {
            if (!ok) Exec("ROLLBACK TO unit");
            ok = Exec("RELEASE unit") && ok;
        }
        return ok;
    }

    // A failed commit leaves the file as it was before the batch; so must our picture of it be.
    void EndBatch() {
        if (--batchDepth > 0) return;
        if (sqlite3_get_autocommit(db) || !Exec("COMMIT")) {
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
            LoadRowids();
        }
    }
};

RecordDatabase::RecordDatabase() = default;
RecordDatabase::~RecordDatabase() = default;

bool RecordDatabase::CreateFile(const std::string& path, const std::vector<FieldDef>& fields) {
    std::error_code ec;
    if (fields.empty() || std::filesystem::exists(path, ec)) return false;
    const std::string temp = path + ".new";
    std::filesystem::remove(temp, ec);
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        std::string sql = "CREATE TABLE records(";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            sql += (i ? ", " : "") + Quoted(fields[i].name) + " " + DeclaredFromType(fields[i].type);
        }
        sql += ")";
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close_v2(db);
    // Moving the finished file into place without replacing: an existing History.dat is never lost.
#ifdef _WIN32
    ok = ok && std::filesystem::copy_file(temp, path, std::filesystem::copy_options::none, ec);
#else
    ok = ok && ::link(temp.c_str(), path.c_str()) == 0;
#endif
    std::filesystem::remove(temp, ec);
    return ok;
}

bool RecordDatabase::Open(const std::string& fileName) {
    std::error_code ec;
    const auto full = std::filesystem::canonical(fileName, ec);
    if (ec || !std::filesystem::is_regular_file(full, ec)) return false;
    for (const auto& t : tables_) {
        if (t->path == full.string()) return false;
    }
    auto table = std::make_unique<Table>();
    table->path = full.string();
    table->name = DatabaseName(fileName);
    // One thread uses a connection, so SQLite's own locking is only overhead.
    if (sqlite3_open_v2(table->path.c_str(), &table->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(table->db, kBusyTimeoutMs);
    // Reads come straight from the mapped file instead of copies of every page; writes still go
    // through the rollback journal as always.
    sqlite3_exec(table->db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(table->db, 1);

    // Reading the schema is also what proves the file is a database at all.
    Stmt info = table->Prepare(
        "SELECT p.name, p.type FROM sqlite_schema s, pragma_table_info('records') p "
        "WHERE s.type = 'table' AND s.name = 'records' ORDER BY p.cid");
    if (!info) return false;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        table->fields.push_back({name ? name : "", TypeFromDeclared(type ? type : "")});
    }
    info.reset();
    if (rc != SQLITE_DONE || table->fields.empty()) return false;

    std::string columns;
    for (const auto& f : table->fields) columns += ", " + Quoted(f.name);
    table->selectIds = table->Prepare("SELECT rowid FROM records ORDER BY rowid");
    table->insert = table->Prepare("INSERT INTO records(" + columns.substr(2) + ") VALUES(" + [&] {
        std::string q;
        for (std::size_t i = 0; i < table->fields.size(); ++i) q += i ? ",?" : "?";
        return q;
    }() + ")");
    table->deleteRow = table->Prepare("DELETE FROM records WHERE rowid = ?");
    table->deleteAll = table->Prepare("DELETE FROM records");
    table->dataVersionStmt = table->Prepare("PRAGMA data_version");
    table->updates.resize(table->fields.size());
    table->windows.resize(table->fields.size());
    if (!table->selectIds || !table->insert || !table->deleteRow || !table->deleteAll ||
        !table->dataVersionStmt)
        return false;
    // The record order is read when first needed: the history's renumbering reads it anyway.
    table->dataVersion = -1;
    table->cursor = 1;
    tables_.push_back(std::move(table));
    current_ = tables_.back().get();
    return true;
}

std::string RecordDatabase::CurrentName() const {
    return current_ ? current_->name : std::string();
}

bool RecordDatabase::MakeCurrent(std::string_view name) {
    for (const auto& t : tables_) {
        if (SameName(t->name, name)) {
            current_ = t.get();
            return true;
        }
    }
    return false;
}

bool RecordDatabase::IsOpen() const {
    return current_ != nullptr;
}

RecordDatabase::Table* RecordDatabase::Current() const {
    return current_;
}

const std::vector<FieldDef>& RecordDatabase::Fields() const {
    static const std::vector<FieldDef> none;
    return current_ ? current_->fields : none;
}

std::int64_t RecordDatabase::RecordCount() {
    if (!current_) return 0;
    current_->Sync();
    return current_->Count();
}

bool RecordDatabase::GoTo(std::int64_t n) {
    if (!current_) return false;
    current_->Sync();  // a record another process added is a place to go
    current_->cursor = std::clamp<std::int64_t>(n, 1, std::max<std::int64_t>(current_->Count(), 1));
    return true;
}

std::int64_t RecordDatabase::Cursor() const {
    return current_ ? current_->cursor : 0;
}

int RecordDatabase::FieldIndex(std::string_view name) const {
    if (!current_) return -1;
    const auto& fields = current_->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (SameName(fields[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

int RecordDatabase::FieldIndexOrDie(std::string_view name) const {
    if (!current_) Fatal(Gbk("没有打开的数据库，无法读取字段“") + Utf8ToGbk(name) + Gbk("”。"));
    if (const int index = FieldIndex(name); index >= 0) return index;
    Fatal(Gbk("数据库“") + Utf8ToGbk(current_->name) + Gbk("”中没有字段“") + Utf8ToGbk(name) + Gbk("”。"));
}

int RecordDatabase::FieldIndexOrDie(int position) const {
    if (!current_) Fatal(Gbk("没有打开的数据库，无法读取第 ") + std::to_string(position) + Gbk(" 个字段。"));
    if (position < 1 || position > static_cast<int>(current_->fields.size()))
        Fatal(Gbk("数据库“") + Utf8ToGbk(current_->name) + Gbk("”中没有第 ") + std::to_string(position) +
              Gbk(" 个字段。"));
    return position - 1;
}

namespace {

Value ForProgram(const Value& v) {
    if (const auto* text = std::get_if<Text>(&v)) return Utf8ToGbk(*text);
    return v;
}

}  // namespace

Value RecordDatabase::ReadRecord(std::int64_t n, std::string_view name) {
    const int index = FieldIndex(name);
    if (index < 0) return {};
    Table& t = *current_;
    if (!t.underTest) t.Sync();
    const Value* cell = t.Cell(n, index);
    return cell ? ForProgram(*cell) : Value{};
}

bool RecordDatabase::NumberRecords(std::string_view name) {
    const int index = FieldIndex(name);
    return index >= 0 && current_->NumberRecords(index);
}

const Value* RecordDatabase::CellAt(int index) {
    Table& t = *current_;
    if (!t.underTest) t.Sync();  // the cached window may hold what another process has since changed
    return t.Cell(t.underTest ? t.underTest : t.cursor, index);
}

Value RecordDatabase::ReadAt(int index) {
    const Value* cell = CellAt(index);
    return cell ? ForProgram(*cell) : Value{};
}

// Straight from the cached cell: a search reads one field of every record.
Text RecordDatabase::TextAt(int index) {
    const FieldDef& field = current_->fields[static_cast<std::size_t>(index)];
    const Value* cell = CellAt(index);
    if (field.type == FieldType::Text) {
        if (!cell || std::holds_alternative<std::monostate>(*cell)) return Text();
        if (const auto* text = std::get_if<Text>(cell)) return Utf8ToGbk(*text);
    }
    Fatal(Gbk("历史记录文件已损坏：字段“") + Utf8ToGbk(field.name) + Gbk("”应为文本，程序无法继续运行。"));
}

double RecordDatabase::NumberAt(int index) {
    const FieldDef& field = current_->fields[static_cast<std::size_t>(index)];
    const Value* cell = CellAt(index);
    if (IsNumeric(field.type)) {
        if (!cell || std::holds_alternative<std::monostate>(*cell)) return 0;
        if (const auto* i = std::get_if<std::int64_t>(cell)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(cell)) return *d;
    }
    Fatal(Gbk("历史记录文件已损坏：字段“") + Utf8ToGbk(field.name) + Gbk("”应为数值，程序无法继续运行。"));
}

Value RecordDatabase::Read(int position) {
    return ReadAt(FieldIndexOrDie(position));
}
Value RecordDatabase::Read(std::string_view name) {
    return ReadAt(FieldIndexOrDie(name));
}
Text RecordDatabase::ReadText(int position) {
    return TextAt(FieldIndexOrDie(position));
}
Text RecordDatabase::ReadText(std::string_view name) {
    return TextAt(FieldIndexOrDie(name));
}
double RecordDatabase::ReadNumber(int position) {
    return NumberAt(FieldIndexOrDie(position));
}
double RecordDatabase::ReadNumber(std::string_view name) {
    return NumberAt(FieldIndexOrDie(name));
}

bool RecordDatabase::WriteAt(int index, const Value& value) {
    Table& t = *current_;
    if (!t.underTest) t.Sync();  // the skip below trusts the cached row to be what the file holds
    const auto n = t.underTest ? t.underTest : t.cursor;
    if (n > t.Count()) return false;
    const FieldDef& field = t.fields[static_cast<std::size_t>(index)];
    Value converted;
    if (!Converted(field.type, value, converted)) return false;
    Value stored = Stored(field.type, std::move(converted));
    Value* cell = t.Cell(n, index);
    // The file already holds it: nothing to write.
    if (cell && *cell == stored) return true;

    sqlite3_stmt* stmt = t.Update(index);
    if (!stmt) return false;
    Reset reset{stmt};
    Bind(stmt, 1, stored);
    sqlite3_bind_int64(stmt, 2, t.rowids[static_cast<std::size_t>(n - 1)]);
    if (sqlite3_step(stmt) != SQLITE_DONE) return false;
    if (cell) *cell = std::move(stored);
    if (index == t.numberedField) t.numberedField = -1;
    return true;
}

bool RecordDatabase::Write(int position, const Value& value) {
    if (!current_) return false;
    if (position < 1 || position > static_cast<int>(current_->fields.size())) return false;
    return WriteAt(position - 1, value);
}

bool RecordDatabase::Write(std::string_view name, const Value& value) {
    const int index = FieldIndex(name);
    return index >= 0 && WriteAt(index, value);
}

bool RecordDatabase::Add(const std::vector<Value>& values) {
    if (!current_) return false;
    Table& t = *current_;
    t.Sync();
    std::vector<Value> stored(t.fields.size());
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        Value converted;
        if (!Converted(t.fields[i].type, i < values.size() ? values[i] : Value{}, converted)) return false;
        stored[i] = Stored(t.fields[i].type, std::move(converted));
    }
    sqlite3_stmt* stmt = t.insert.get();
    {
        Reset reset{stmt};
        for (std::size_t i = 0; i < stored.size(); ++i) Bind(stmt, static_cast<int>(i + 1), stored[i]);
        if (sqlite3_step(stmt) != SQLITE_DONE) return false;
    }
    const std::int64_t rowid = sqlite3_last_insert_rowid(t.db);
    if (!t.rowids.empty() && rowid < t.rowids.back()) {
        t.LoadRowids();  // a reused rowid lands before the end; the file's order is what counts
    } else {
        t.rowids.push_back(rowid);
    }
    const auto it = std::find(t.rowids.begin(), t.rowids.end(), rowid);
    t.cursor = static_cast<std::int64_t>(it - t.rowids.begin()) + 1;
    return true;
}

bool RecordDatabase::Find(const std::function<bool()>& predicate) {
    if (!current_) return false;
    Table& t = *current_;
    t.Sync();
    struct Restore {
        Table& t;
        ~Restore() { t.underTest = 0; }
    } restore{t};
    for (std::int64_t n = t.cursor; n <= t.Count(); ++n) {
        t.underTest = n;
        if (predicate()) {
            t.cursor = n;
            return true;
        }
    }
    return false;
}

bool RecordDatabase::Delete(const std::function<bool()>& predicate) {
    if (!current_) return false;
    Table& t = *current_;
    t.Sync();
    struct Restore {
        Table& t;
        ~Restore() { t.underTest = 0; }
    } restore{t};
    for (std::int64_t n = 1; n <= t.Count(); ++n) {
        t.underTest = n;
        if (predicate()) t.marked.insert(t.rowids[static_cast<std::size_t>(n - 1)]);
    }
    return true;
}

bool RecordDatabase::IsMarked(std::int64_t n) const {
    if (!current_ || n < 1 || n > current_->Count()) return false;
    return current_->marked.count(current_->rowids[static_cast<std::size_t>(n - 1)]) != 0;
}

bool RecordDatabase::Purge() {
    if (!current_) return false;
    Table& t = *current_;
    t.Sync();
    // All or nothing: a failed purge leaves every marked record in place, still marked.
    if (!t.marked.empty() && !t.AllOrNothing([&] {
            for (const std::int64_t rowid : t.marked) {
                Reset reset{t.deleteRow.get()};
                sqlite3_bind_int64(t.deleteRow.get(), 1, rowid);
                if (sqlite3_step(t.deleteRow.get()) != SQLITE_DONE) return false;
            }
            return true;
        })) {
        t.LoadRowids();
        return false;
    }
    if (!t.marked.empty()) t.numberedField = -1;  // the records behind the purged ones moved up
    std::erase_if(t.rowids, [&](std::int64_t id) { return t.marked.count(id) != 0; });
    t.marked.clear();
    t.DropWindow();
    t.cursor = 1;
    return true;
}

bool RecordDatabase::Clear() {
    if (!current_) return false;
    Table& t = *current_;
    Reset reset{t.deleteAll.get()};
    if (sqlite3_step(t.deleteAll.get()) != SQLITE_DONE) return false;
    t.rowids.clear();
    t.marked.clear();
    t.numberedCount = 0;
    t.DropWindow();
    t.cursor = 1;
    return true;
}

// Should BEGIN fail, every change simply commits on its own. Changes other processes committed
// before the batch are picked up inside its transaction, so none can slip in before its first read.
RecordDatabase::Batch::Batch(RecordDatabase& db) : table_(db.current_) {
    if (!table_) return;
    if (table_->batchDepth == 0) {
        table_->Exec("BEGIN");
        table_->Sync();
    }
    ++table_->batchDepth;
}

RecordDatabase::Batch::~Batch() {
    if (table_) table_->EndBatch();
}

}  // namespace yjx
