#include "platform/store/record_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/store/fatal.h"
#include "platform/store/field_conversion.h"
#include "platform/store/record_table.h"
#include "platform/store/sqlite_statement.h"
#include "platform/text/codec.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace yjx {
namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Field names are compared without regard to case; most lookups spell them exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a == b || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                          return AsciiLower(x) == AsciiLower(y);
                      }));
}

std::string DatabaseName(const std::string& fileName) {
    return std::filesystem::path(fileName).stem().string();
}

// While a predicate runs, field reads go to the record under test.
class UnderTest {
public:
    explicit UnderTest(RecordTable& table) : table_(table) {}
    ~UnderTest() { table_.underTest = 0; }
    UnderTest(const UnderTest&) = delete;
    UnderTest& operator=(const UnderTest&) = delete;
    void Set(std::int64_t n) { table_.underTest = n; }

private:
    RecordTable& table_;
};

}  // namespace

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
        ok = Exec(db, sql.c_str());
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

bool RecordDatabase::Open(const std::string& fileName, const std::vector<FieldDef>& required) {
    std::error_code ec;
    const auto full = std::filesystem::canonical(fileName, ec);
    if (ec || !std::filesystem::is_regular_file(full, ec)) {
        lastError_ = "no such file: " + fileName;
        return false;
    }
    for (const auto& t : tables_) {
        if (t->Path() == full.string()) {
            lastError_ = "already open: " + full.string();
            return false;
        }
    }
    auto table = RecordTable::Open(full.string(), lastError_);
    if (!table) return false;
    for (const FieldDef& want : required) {
        const auto& fields = table->Fields();
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const FieldDef& f) { return SameName(f.name, want.name); });
        const bool fits = found != fields.end() && !found->isRowKey &&
                          (want.type == FieldType::Text ? found->type == FieldType::Text
                                                        : IsNumeric(want.type) && IsNumeric(found->type));
        if (!fits) {
            lastError_ = "records has no field " + want.name + " of a fitting type";
            return false;
        }
    }
    table->name = DatabaseName(fileName);
    tables_.push_back(std::move(table));
    current_ = tables_.back().get();
    return true;
}

bool RecordDatabase::TakeReadFailure() {
    return current_ && current_->TakeReadFailure();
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

void RecordDatabase::Close() {
    std::erase_if(tables_, [&](const auto& t) { return t.get() == current_; });
    current_ = nullptr;
}

bool RecordDatabase::Damaged() const {
    return current_ && current_->Damaged();
}

const std::vector<FieldDef>& RecordDatabase::Fields() const {
    static const std::vector<FieldDef> none;
    return current_ ? current_->Fields() : none;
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

bool RecordDatabase::Remember(bool ok) {
    if (!ok && current_) lastError_ = current_->LastError();
    return ok;
}

int RecordDatabase::FieldIndex(std::string_view name) const {
    if (!current_) return -1;
    const auto& fields = current_->Fields();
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
    if (position < 1 || position > static_cast<int>(current_->Fields().size()))
        Fatal(Gbk("数据库“") + Utf8ToGbk(current_->name) + Gbk("”中没有第 ") + std::to_string(position) +
              Gbk(" 个字段。"));
    return position - 1;
}

Value RecordDatabase::ReadShown(std::int64_t key, std::string_view name, int chars) {
    const int index = FieldIndex(name);
    if (index < 0) return {};
    RecordTable& t = *current_;
    if (!t.underTest) t.Sync();
    const std::int64_t n = t.RecordOf(key);
    const Value* cell = n > 0 ? t.ShownCell(n, index, chars) : nullptr;
    return cell ? ForProgram(*cell) : Value{};
}

void RecordDatabase::RequireText(std::int64_t n, std::string_view name) {
    const int index = FieldIndexOrDie(name);
    const std::string storage = current_->StorageClass(n, index);
    if (current_->Field(index).type != FieldType::Text || (storage != "text" && storage != "null"))
        FatalType(index, "文本");
}

std::int64_t RecordDatabase::KeyOf(std::int64_t n) {
    if (!current_) return 0;
    current_->Sync();
    return current_->Key(n);
}

bool RecordDatabase::GoToKey(std::int64_t key) {
    if (!current_) return false;
    current_->Sync();
    const std::int64_t n = current_->RecordOf(key);
    if (n == 0) return false;
    current_->cursor = n;
    return true;
}

bool RecordDatabase::NumberRecords(std::string_view name) {
    const int index = FieldIndex(name);
    return index >= 0 && Remember(current_->NumberRecords(index));
}

const Value* RecordDatabase::CellAt(int index) {
    RecordTable& t = *current_;
    if (!t.underTest) t.Sync();  // the cached window may hold what another process has since changed
    return t.Cell(t.underTest ? t.underTest : t.cursor, index);
}

Value RecordDatabase::ReadAt(int index) {
    const Value* cell = CellAt(index);
    return cell ? ForProgram(*cell) : Value{};
}

// Straight from the cached cell: a search reads one field of every record.
Text RecordDatabase::TextAt(int index) {
    const FieldDef& field = current_->Field(index);
    const Value* cell = CellAt(index);
    if (field.type == FieldType::Text) {
        if (!cell || std::holds_alternative<std::monostate>(*cell)) return Text();
        if (const auto* text = std::get_if<Text>(cell)) return Utf8ToGbk(*text);
    }
    FatalType(index, "文本");
}

double RecordDatabase::NumberAt(int index) {
    const FieldDef& field = current_->Field(index);
    const Value* cell = CellAt(index);
    if (IsNumeric(field.type)) {
        if (!cell || std::holds_alternative<std::monostate>(*cell)) return 0;
        if (const auto* i = std::get_if<std::int64_t>(cell)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(cell)) return *d;
    }
    FatalType(index, "数值");
}

void RecordDatabase::FatalType(int index, const char* kind) const {
    Fatal(Gbk("历史记录文件已损坏：字段“") + Utf8ToGbk(current_->Field(index).name) + Gbk("”应为") +
          Gbk(kind) + Gbk("，程序无法继续运行。"));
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

bool RecordDatabase::Add(const std::vector<Value>& values) {
    if (!current_) return false;
    std::vector<std::pair<int, Value>> given;
    const auto& fields = current_->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A field of no type has no zero or empty value of its own: the file's default stands.
        if (i >= values.size() && fields[i].type == FieldType::Other) continue;
        given.emplace_back(static_cast<int>(i), i < values.size() ? values[i] : Value{});
    }
    return Insert(given);
}

bool RecordDatabase::AddByName(const std::vector<std::pair<std::string_view, Value>>& values) {
    if (!current_) return false;
    std::vector<std::pair<int, Value>> given;
    for (const auto& [name, value] : values) {
        const int index = FieldIndex(name);
        if (index < 0) return false;
        given.emplace_back(index, value);
    }
    return Insert(given);
}

bool RecordDatabase::Insert(const std::vector<std::pair<int, Value>>& values) {
    RecordTable& t = *current_;
    t.Sync();
    std::vector<std::pair<int, Value>> stored;
    for (const auto& [index, value] : values) {
        Value converted;
        const FieldType type = t.Field(index).type;
        if (!Converted(type, value, converted)) return false;
        stored.emplace_back(index, Stored(type, std::move(converted)));
    }
    const std::int64_t record = t.Append(stored);
    if (record == 0) return Remember(false);
    t.cursor = record;
    return true;
}

bool RecordDatabase::Find(const std::function<bool()>& predicate) {
    if (!current_) return false;
    RecordTable& t = *current_;
    t.Sync();
    t.TakeReadFailure();
    UnderTest underTest(t);
    for (std::int64_t n = t.cursor; n <= t.Count(); ++n) {
        underTest.Set(n);
        const bool match = predicate();
        // A record that could not be read is no answer either way: the search fails.
        if (t.TakeReadFailure()) {
            lastError_ = t.LastError();
            return false;
        }
        if (match) {
            t.cursor = n;
            return true;
        }
    }
    return false;
}

bool RecordDatabase::Holds(std::string_view name, const Value& value) {
    const int index = FieldIndex(name);
    if (index < 0) return false;
    Value converted;
    if (!Converted(current_->Field(index).type, value, converted)) return false;
    return current_->Holds(index, Stored(current_->Field(index).type, std::move(converted)));
}

bool RecordDatabase::AddIndex(std::string_view name) {
    const int index = FieldIndex(name);
    return index >= 0 && Remember(current_->AddIndex(index));
}

bool RecordDatabase::AddIndexInBackground(std::string_view name) {
    const int index = FieldIndex(name);
    return index >= 0 && current_->AddIndexInBackground(index);
}

void RecordDatabase::FinishIndexing() {
    if (current_) current_->FinishIndexing();
}

bool RecordDatabase::Delete(std::int64_t key, std::string_view name, const Value& expected) {
    const int index = FieldIndex(name);
    if (index < 0) return false;
    RecordTable& t = *current_;
    Value converted;
    if (!Converted(t.Field(index).type, expected, converted)) return false;
    if (!Remember(t.Remove(key, index, Stored(t.Field(index).type, std::move(converted))))) return false;
    t.cursor = 1;
    return true;
}

bool RecordDatabase::Clear() {
    if (!current_) return false;
    RecordTable& t = *current_;
    if (!Remember(t.RemoveAll())) return false;
    t.cursor = 1;
    return true;
}

}  // namespace yjx
