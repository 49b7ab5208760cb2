// The history repository on real SQLite files in a temporary folder, with plain SQL playing the
// other programs that read and write the same file.
#include "history/history_repository.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/qt_print.h"
#include "support/sql_fixture.h"

namespace yjx {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using test::IntegrityCheck;
using test::MakeHistoryFile;
using test::QuerySql;
using test::RecordKeys;
using test::RunSql;
using test::TempCwd;

// A record as another program adds it: every value given, the id left at 0.
std::string InsertSql(const std::string& number) {
    return "INSERT INTO records VALUES(0,'备注','EMS快递','ems','" + number + "','2013年6月9日');";
}

// A record as another program adds it, of any company code; NULL for a missing value.
std::string RecordSql(const std::string& code, const std::string& number) {
    return "INSERT INTO records VALUES(0, 'r', 'c', " + code + ", " + number + ", 't');";
}

// A column in record order, as a second connection sees the file.
std::string FileColumn(const std::string& path, const std::string& column) {
    return QuerySql(
        path, "SELECT group_concat(" + column + ") FROM (SELECT " + column + " FROM records ORDER BY rowid)");
}

std::string FileNumbers(const std::string& path) {
    return FileColumn(path, "快递单号");
}

std::string FileIds(const std::string& path) {
    return FileColumn(path, "id");
}

constexpr char kCategory[] = "youjixing.history";
using Kind = HistoryError::Kind;

// A call's value, or nothing when it failed.
template <typename T>
std::optional<T> Value(const HistoryResult<T>& result) {
    return result ? std::optional<T>(*result) : std::nullopt;
}

// Why a call failed, or nothing when it did not.
template <typename T>
std::optional<HistoryError> ErrorOf(const HistoryResult<T>& result) {
    return result ? std::nullopt : std::optional<HistoryError>(result.Error());
}

// A parcel's state as one line, or "none".
std::string Described(const std::optional<ParcelState>& state) {
    if (!state) return "none";
    return QStringList{state->state, state->latestTime, state->latestStep, QString::number(state->checkedAt)}
        .join('|')
        .toStdString();
}

// The parcels DueForCheck gave, as "code/number,...".
std::string Listed(const HistoryResult<QList<ParcelKey>>& due) {
    if (!due) return "(failed: " + due.Error().reason.toStdString() + ")";
    QStringList parcels;
    for (const ParcelKey& parcel : *due) parcels << parcel.companyCode + '/' + parcel.number;
    return parcels.join(',').toStdString();
}

// The state table's rows as another program sees them, "code/number=state,...".
std::string FileStates(const std::string& path) {
    return QuerySql(
        path,
        "SELECT group_concat(公司代码 || '/' || 快递单号 || '=' || 状态, ',') FROM (SELECT * FROM "
        "states ORDER BY 公司代码, 快递单号)");
}

// What the program writes when it first keeps a state, as the file then holds it.
constexpr char kStatesSql[] =
    "CREATE TABLE states(\"公司代码\" TEXT NOT NULL, \"快递单号\" TEXT NOT NULL, \"状态\" TEXT NOT NULL, "
    "\"最新时间\" TEXT, \"最新进度\" TEXT, \"检查时间\" INTEGER NOT NULL, PRIMARY KEY(\"公司代码\", "
    "\"快递单号\"))";

ParcelKey Parcel(const char* code, const char* number) {
    return {QString::fromUtf8(code), QString::fromUtf8(number)};
}

ParcelState StateOf(const char* state, qint64 checkedAt) {
    return {QString::fromUtf8(state), QStringLiteral("2024-05-01 10:00:00"),
            QStringLiteral("快件已到达【上海】"), checkedAt};
}

// Exactly one warning, the way every failure is logged.
bool OneWarning(const test::LogCapture& log) {
    const QStringList messages = log.Messages();
    return messages.size() == 1 && messages.front().startsWith(QLatin1String("warning: "));
}

class HistoryRepositoryTest : public ::testing::Test {
protected:
    // The program's own History.dat holding one record per number, ids left at 0.
    std::string History(const std::vector<std::string>& numbers, const std::string& name = "History.dat") {
        const std::string path = cwd_.Path(name);
        MakeHistoryFile(path);
        std::string sql;
        for (const auto& number : numbers) sql += InsertSql(number);
        if (!sql.empty()) RunSql(path, sql);
        return path;
    }

    HistoryResult<QList<qint64>> Open(const std::string& path) {
        path_ = path;
        return repo_.Open(QString::fromStdString(path));
    }

    // The numbers of the records another program sees, in record order, as the repository reads them.
    std::string SeenNumbers() {
        QStringList numbers;
        for (const qint64 key : RecordKeys(path_)) {
            const auto record = repo_.Read(key, LockWait::Action);
            numbers << (record ? record->number : QStringLiteral("(unreadable)"));
        }
        return numbers.join(',').toStdString();
    }

    // Each record's state, in record order: its state's word or "-".
    std::string SeenStates() {
        QStringList states;
        for (const qint64 key : RecordKeys(path_)) {
            const auto record = repo_.Read(key, LockWait::Action);
            states << (!record         ? QStringLiteral("(unreadable)")
                       : record->state ? record->state->state
                                       : QStringLiteral("-"));
        }
        return states.join(',').toStdString();
    }

    HistoryRecord ReadAt(int n) {
        const QList<qint64> keys = RecordKeys(path_);
        EXPECT_LT(n, keys.size());
        if (n >= keys.size()) return {};
        const auto record = Value(repo_.Read(keys.at(n), LockWait::Action));
        EXPECT_TRUE(record);
        return record.value_or(HistoryRecord{});
    }

    static HistoryRecord NewRecord(const char* number) {
        return {0,
                QStringLiteral("妈妈的包裹"),
                QStringLiteral("EMS快递"),
                QStringLiteral("ems"),
                QString::fromUtf8(number),
                QStringLiteral("2013年6月9日6时9分37秒")};
    }

    TempCwd cwd_;
    std::string path_;  // the file last opened
    HistoryRepository repo_;
};

TEST_F(HistoryRepositoryTest, CreateMakesTheSixFieldsAndNeverReplacesAFile) {
    ASSERT_TRUE(HistoryRepository::Create(QString::fromStdString(cwd_.Path("new.dat"))));
    EXPECT_EQ(QuerySql(cwd_.Path("new.dat"),
                       "SELECT group_concat(name || ' ' || type) FROM pragma_table_info('records')"),
              "id NUMERIC,备注名称 TEXT,公司名称 TEXT,公司代码 TEXT,快递单号 TEXT,查询时间 TEXT");
    EXPECT_EQ(QuerySql(cwd_.Path("new.dat"), "SELECT count(*) FROM sqlite_schema"), "1");
    EXPECT_EQ(Value(Open(cwd_.Path("new.dat"))), QList<qint64>());

    const std::string kept = History({"A"});
    std::ofstream(cwd_.Path("notes.txt")) << "keep me";
    std::vector<std::string> names = {kept, cwd_.Path("notes.txt")};
#ifndef _WIN32
    // Windows makes symbolic links for administrators alone (and MinGW's library makes none).
    fs::create_symlink(cwd_.Path("nowhere"), cwd_.Path("dangling.dat"));
    names.push_back(cwd_.Path("dangling.dat"));
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string before = FileBytes(name);
        EXPECT_FALSE(HistoryRepository::Create(QString::fromStdString(name)));
        EXPECT_EQ(FileBytes(name), before);
    }
    EXPECT_FALSE(fs::exists(cwd_.Path("nowhere")));
    EXPECT_EQ(FileNumbers(kept), "A");
    // Nothing is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd_.Path(".")), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(names.size() + 1));
}

TEST_F(HistoryRepositoryTest, OpenRefusesWhatIsNoHistoryAndLeavesTheFileAsItWas) {
    const std::string six =
        "id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT";
    const auto withSchema = [](const std::string& schema) {
        return [schema](const std::string& p) { RunSql(p, "CREATE TABLE records(" + schema + ")"); };
    };
    const auto filled = [](const std::string& p) {
        MakeHistoryFile(p);
        RunSql(p,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
               " INSERT INTO records SELECT i, '备注', 'EMS快递', 'ems', 'EA' || i, '2013年6月9日' FROM n");
    };
    // Overwrites a page of records in the middle, as a bad sector would leave it.
    const auto damaged = [&](const std::string& p) {
        filled(p);
        std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 10);
        const std::string garbage(4096, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // nothing: no file at all
    };
    const std::vector<Case> cases = {
        {"missing", nullptr},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"not a database", [](const std::string& p) { std::ofstream(p) << "plain words, not a database\n"; }},
        {"an empty file", [](const std::string& p) { std::ofstream{p}; }},
        {"no records table", [](const std::string& p) { RunSql(p, "CREATE TABLE other(x)"); }},
        {"records a view",
         [&](const std::string& p) {
             RunSql(p, "CREATE TABLE t(" + six + "); CREATE VIEW records AS SELECT * FROM t");
         }},
        {"a field missing, records in it",
         [](const std::string& p) {
             RunSql(p,
                    "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 "
                    "TEXT);"
                    "INSERT INTO records VALUES(1, 'r', 'EMS快递', 'ems', '123456')");
         }},
        {"a field missing, no records",
         withSchema("id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 查询时间 TEXT")},
        {"remark declared INTEGER",
         withSchema(
             "id NUMERIC, 备注名称 INTEGER, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT")},
        {"number declared without a type",
         withSchema("id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号, 查询时间 TEXT")},
        {"time declared DATETIME",
         withSchema(
             "id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 DATETIME")},
        {"id declared TEXT",
         withSchema("id TEXT, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT")},
        {"id declared VARCHAR",
         withSchema("id VARCHAR(10), 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 "
                    "TEXT, 查询时间 TEXT")},
        {"id declared BLOB",
         withSchema("id BLOB, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT")},
        {"id without a type",
         withSchema("id, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT")},
        // Numbering would move such records: the id is the file's own row key.
        {"id the row key",
         [](const std::string& p) {
             RunSql(
                 p,
                 "CREATE TABLE records(id INTEGER PRIMARY KEY, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, "
                 "快递单号 TEXT, 查询时间 TEXT); INSERT INTO records VALUES(7, 'r', 'EMS快递', 'ems', '1', "
                 "'t')");
         }},
        {"id the row key, spelt in small letters",
         withSchema(
             "id integer primary key, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 "
             "TEXT")},
        {"id the row key, named apart",
         withSchema("id INTEGER, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT, "
                    "PRIMARY KEY(id)")},
        {"without rowid",
         [&](const std::string& p) {
             RunSql(p, "CREATE TABLE records(" + six + ", PRIMARY KEY(id)) WITHOUT ROWID");
         }},
        {"every name of the row key taken", withSchema(six + ", rowid TEXT, _rowid_ TEXT, oid TEXT")},
        {"a page of records damaged", damaged},
        // A broken tree that SQLite walks without complaint, its rows coming back out of key order.
        {"records out of key order",
         [](const std::string& p) { fs::copy_file(YJX_HISTORY_SEEDS "/out-of-order.dat", p); }},
        {"cut short",
         [&](const std::string& p) {
             filled(p);
             fs::resize_file(p, 4096 * 12);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCwd here;
        const std::string path = here.Path("History.dat");
        if (c.make) c.make(path);
        const bool existed = fs::exists(path);
        const bool file = fs::is_regular_file(path);
        const std::string before = file ? FileBytes(path) : std::string();
        test::LogCapture log(kCategory);
        HistoryRepository repo;
        const auto opened = ErrorOf(repo.Open(QString::fromStdString(path)));
        ASSERT_TRUE(opened);
        EXPECT_FALSE(repo.IsOpen());
        EXPECT_EQ(opened->kind, Kind::Failed);
        EXPECT_FALSE(opened->reason.isEmpty());
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        // Nothing can be done with it afterwards either.
        EXPECT_FALSE(repo.Add(NewRecord("EA1")));
        EXPECT_FALSE(repo.Renumber());
        EXPECT_EQ(fs::exists(path), existed);
        if (file) {
            EXPECT_EQ(FileBytes(path), before);
        }
        EXPECT_FALSE(fs::exists(path + "-journal"));
    }
    HistoryRepository repo;
    EXPECT_FALSE(repo.Open(QString()));
}

TEST_F(HistoryRepositoryTest, OpenTakesFittingTypesInAnyOrderAndLeavesTheFilesOwnColumnsAlone) {
    struct Case {
        const char* name;
        const char* schema;
        const char* extra;  // the file's own column, and what it holds after a save, by quote()
        const char* held;
    };
    const std::vector<Case> cases = {
        {"columns in another order",
         "快递单号 TEXT, 查询时间 TEXT, 备注名称 TEXT, id NUMERIC, 公司代码 TEXT, 公司名称 TEXT", nullptr,
         nullptr},
        {"an extra column without a type",
         "id NUMERIC, 备注名称 TEXT, extra, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT",
         "extra", "NULL"},
        {"an extra DATETIME column with a default",
         "id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT, extra "
         "DATETIME "
         "DEFAULT 'then'",
         "extra", "'then'"},
        {"names in other cases and types of other names",
         "ID BIGINT, 备注名称 VARCHAR(1024), 公司名称 NVARCHAR, 公司代码 CHARACTER(20), 快递单号 CLOB, "
         "查询时间 "
         "text",
         nullptr, nullptr},
        {"id a real number",
         "id DOUBLE, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT", nullptr,
         nullptr},
        {"id of types of every kind of number",
         "id DECIMAL(10,2), 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT",
         nullptr, nullptr},
        {"id a key that is no row key",
         "id INT PRIMARY KEY, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT",
         nullptr, nullptr},
        {"id part of a key",
         "id INTEGER, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT, PRIMARY "
         "KEY(id, "
         "快递单号)",
         nullptr, nullptr},
        {"a column of its own named rowid",
         "id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, 查询时间 TEXT, rowid TEXT "
         "DEFAULT 'mine'",
         "rowid", "'mine'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCwd here;
        const std::string path = here.Path("History.dat");
        RunSql(path, std::string("CREATE TABLE records(") + c.schema +
                         "); INSERT INTO records(id, 备注名称, 公司名称, 公司代码, 快递单号, 查询时间) "
                         "VALUES(5, '旧', '顺丰快递', 'shunfeng', '222222222222', 't')");
        HistoryRepository repo;
        ASSERT_TRUE(repo.Open(QString::fromStdString(path)));
        EXPECT_EQ(QuerySql(path, "SELECT CAST(id AS INTEGER) FROM records"), "1");
        ASSERT_TRUE(repo.Add(NewRecord("EA123456789CN")));
        // A save numbers the new record as the last at once.
        EXPECT_EQ(QuerySql(path, "SELECT id = 2 FROM records WHERE 快递单号 = 'EA123456789CN'"), "1");
        const auto keys = repo.Renumber();
        EXPECT_EQ(QuerySql(path,
                           "SELECT group_concat(CAST(id AS INTEGER) || '|' || 备注名称 || '|' || 公司名称 || "
                           "'|' || 公司代码 || '|' || "
                           "快递单号 || '|' || 查询时间, ',') FROM (SELECT * FROM records ORDER BY _rowid_)"),
                  "1|旧|顺丰快递|shunfeng|222222222222|t,2|妈妈的包裹|EMS快递|ems|EA123456789CN|"
                  "2013年6月9日6时9分37秒");
        if (c.extra) {
            EXPECT_EQ(QuerySql(path, std::string("SELECT quote(") + c.extra + ") FROM records WHERE id = 2"),
                      c.held);
        }
        ASSERT_TRUE(keys);
        ASSERT_EQ(keys->size(), 2);
        const auto added = repo.Read(keys->at(1), LockWait::Action);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->number, QStringLiteral("EA123456789CN"));
        EXPECT_EQ(added->companyName, QStringLiteral("EMS快递"));
        EXPECT_TRUE(repo.Remove(*added));
        EXPECT_EQ(FileNumbers(path), "222222222222");
        EXPECT_EQ(IntegrityCheck(path), "ok");
    }
}

TEST_F(HistoryRepositoryTest, ReadGivesTheFieldsAsStoredAndAnEmptyFieldAsEmptyText) {
    const std::string path = History({});
    RunSql(path,
           "INSERT INTO records VALUES(1, '妈妈的包裹', '顺丰快递', 'shunfeng', 'SF1', '2013年6月9日');"
           "INSERT INTO records VALUES(NULL, NULL, NULL, NULL, NULL, NULL);"
           "INSERT INTO records VALUES('x', '', ' ', '😀', 'SF 2', '\u2028');");
    const auto keys = Open(path);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 3);
    const auto fields = [&](qint64 key, int shown) {
        const auto r = repo_.Read(key, LockWait::Action, shown);
        return r ? QStringList{r->remark, r->companyName, r->companyCode, r->number, r->queryTime}
                       .join('|')
                       .toStdString()
                 : "(none: " + r.Error().reason.toStdString() + ")";
    };
    for (const int shown : {-1, 1024}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(fields(keys->at(0), shown), "妈妈的包裹|顺丰快递|shunfeng|SF1|2013年6月9日");
        EXPECT_EQ(fields(keys->at(1), shown), "||||");
        EXPECT_EQ(fields(keys->at(2), shown), "| |😀|SF 2|\u2028");
    }
    const auto record = repo_.Read(keys->at(0), LockWait::Action);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->key, keys->at(0));
    EXPECT_EQ(record->storedNumber, QByteArray("SF1"));
    EXPECT_TRUE(repo_.Read(keys->at(1), LockWait::Action)->storedNumber.isNull());
    EXPECT_TRUE(repo_.Read(keys->at(0), LockWait::None, 1024)->storedNumber.isNull());

    // A key no record has (any longer) is no failure of the file.
    RunSql(path, "DELETE FROM records WHERE rowid = " + std::to_string(keys->at(0)));
    for (const qint64 key : {keys->at(0), qint64{987654}}) {
        test::LogCapture log(kCategory);
        const auto gone = ErrorOf(repo_.Read(key, LockWait::Action));
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->kind, Kind::Gone);
        EXPECT_TRUE(log.Messages().isEmpty());
    }
}

TEST_F(HistoryRepositoryTest, AFieldHoldingSomethingOtherThanTextIsReportedAsWrongType) {
    const std::string path = History({"A", "B", "C"});
    const auto keys = Open(path);
    ASSERT_TRUE(keys);
    for (const char* field : {"备注名称", "公司名称", "公司代码", "快递单号", "查询时间"}) {
        SCOPED_TRACE(field);
        RunSql(path, std::string("UPDATE records SET ") + field + " = x'00ff' WHERE 快递单号 = 'B'");
        for (const int shown : {-1, 1024}) {
            test::LogCapture log(kCategory);
            const auto error = ErrorOf(repo_.Read(keys->at(1), LockWait::Action, shown));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, Kind::WrongType);
            EXPECT_EQ(error->field, QString::fromUtf8(field));
            EXPECT_TRUE(error->reason.contains(QString::fromUtf8(field))) << error->reason.toStdString();
            EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        }
        RunSql(path, std::string("UPDATE records SET ") + field +
                         " = 'B' WHERE rowid = " + std::to_string(keys->at(1)));
        // The records around it read as ever.
        EXPECT_TRUE(repo_.Read(keys->at(0), LockWait::Action));
        EXPECT_TRUE(repo_.Read(keys->at(2), LockWait::None, 16));
    }
}

TEST_F(HistoryRepositoryTest, ANumberThatIsNotUtf8ReadsAndIsDeletedOnItsOwn) {
    const std::string path = History({});
    // What the broken bytes read as, stored as valid text by another record.
    RunSql(path,
           "INSERT INTO records VALUES(0, 'r', 'c', 'x', CAST(X'C32841424331' AS TEXT), 't');"
           "INSERT INTO records VALUES(0, 'r', 'c', 'x', CAST(X'EFBFBD2841424331' AS TEXT), 't');");
    ASSERT_TRUE(Open(path));
    const HistoryRecord broken = ReadAt(0);
    EXPECT_EQ(broken.number, QStringLiteral("\uFFFD(ABC1"));
    EXPECT_EQ(broken.storedNumber, QByteArray::fromHex("C32841424331"));
    EXPECT_EQ(ReadAt(1).number, broken.number);
    EXPECT_EQ(Value(repo_.Contains(broken.number)), true);

    ASSERT_TRUE(repo_.Remove(broken));
    EXPECT_EQ(QuerySql(path, "SELECT group_concat(hex(快递单号)) FROM records"), "EFBFBD2841424331");
    EXPECT_FALSE(repo_.Remove(broken));
}

// Text SQLite cannot convert faithfully between the file's encoding and UTF-8 is still matched as
// stored.
TEST_F(HistoryRepositoryTest, ARecordIsRemovedWhateverItsNumberHoldsInAUtf16File) {
    struct Case {
        const char* name;
        const char* encoding;
        const char* number;  // SQL
    };
    const std::vector<Case> cases = {
        {"UTF-16le, an unpaired surrogate", "UTF-16le", "CAST(x'310000D83200' AS TEXT)"},
        {"UTF-16be, an unpaired surrogate", "UTF-16be", "CAST(x'0031D8000032' AS TEXT)"},
        {"UTF-16le, a lone low surrogate last", "UTF-16le", "CAST(x'410000DC' AS TEXT)"},
        {"UTF-16le, Chinese", "UTF-16le", "'EA1中文CN'"},
        {"UTF-16le, empty", "UTF-16le", "''"},
        {"UTF-16le, NULL", "UTF-16le", "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCwd here;
        const std::string path = here.Path("History.dat");
        RunSql(path, std::string("PRAGMA encoding = '") + c.encoding +
                         "'; CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, "
                         "快递单号 TEXT, 查询时间 TEXT);"
                         "INSERT INTO records VALUES(1, 'r', 'c', 'x', " +
                         c.number + ", 't');" + InsertSql("kept"));
        ASSERT_EQ(QuerySql(path, "PRAGMA encoding"), c.encoding);
        HistoryRepository repo;
        const auto keys = repo.Open(QString::fromStdString(path));
        ASSERT_TRUE(keys);
        ASSERT_EQ(keys->size(), 2);
        const auto record = repo.Read(keys->at(0), LockWait::Action);
        ASSERT_TRUE(record);
        EXPECT_TRUE(repo.Remove(*record));
        EXPECT_EQ(FileNumbers(path), "kept");
        EXPECT_EQ(FileIds(path), "1");
        EXPECT_EQ(ErrorOf(repo.Remove(*record)).value_or(HistoryError{}).kind, Kind::Gone);
        // And the program's own saves into such a file are removed as well.
        ASSERT_TRUE(repo.Add(NewRecord("EA123456789CN")));
        const auto saved = repo.Read(RecordKeys(path).at(1), LockWait::Action);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->number, QStringLiteral("EA123456789CN"));
        EXPECT_TRUE(repo.Remove(*saved));
        EXPECT_EQ(FileNumbers(path), "kept");
        EXPECT_EQ(IntegrityCheck(path), "ok");
    }
}

TEST_F(HistoryRepositoryTest, RemoveDeletesExactlyTheRecordItIsToldOfOrNothing) {
    const std::string path = History({"A", "B", "A", "C", "B"});
    RunSql(path, "INSERT INTO records VALUES(0, 'r', 'c', 'x', NULL, 't')");
    ASSERT_TRUE(Open(path));
    const HistoryRecord firstB = ReadAt(1), c = ReadAt(3), lastB = ReadAt(4), none = ReadAt(5);

    // The same number twice: only the record named by its key goes; the rest keep their order.
    EXPECT_TRUE(repo_.Remove(firstB));
    EXPECT_EQ(FileNumbers(path), "A,A,C,B");
    EXPECT_EQ(SeenNumbers(), "A,A,C,B,");
    // A record without a number goes on its own too.
    EXPECT_TRUE(repo_.Remove(none));
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM records"), "4");

    HistoryRecord shownOnly = *repo_.Read(c.key, LockWait::None, 1024);
    // The renumbering a delete calls for is part of it.
    EXPECT_EQ(FileIds(path), "1,2,3,4");
    HistoryRecord otherKey = c;
    otherKey.key = 12345;
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        HistoryRecord record;
    };
    const std::vector<Case> refused = {
        {"already gone", [] {}, firstB},
        {"read for showing only, without the stored number", [] {}, shownOnly},
        {"no such key", [] {}, otherKey},
        {"its number changed by another program",
         [&] { RunSql(path, "UPDATE records SET 快递单号 = 'X' WHERE 快递单号 = 'C'"); }, c},
        {"deleted by another program", [&] { RunSql(path, "DELETE FROM records WHERE 快递单号 = 'B'"); },
         lastB},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        r.meanwhile();
        const std::string before = FileNumbers(path);
        test::LogCapture log(kCategory);
        const auto error = ErrorOf(repo_.Remove(r.record));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Gone);
        EXPECT_TRUE(error->reason.contains(QStringLiteral("gone or has changed")));
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        EXPECT_EQ(FileNumbers(path), before);
    }
    EXPECT_EQ(SeenNumbers(), "A,A,X");

    // A file that refuses the change, as a full disk would: a trigger stands in for it.
    RunSql(path,
           "CREATE TRIGGER keep_x BEFORE DELETE ON records WHEN old.快递单号 = 'X'"
           " BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    const auto refusal = ErrorOf(repo_.Remove(ReadAt(2)));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, Kind::Failed);
    EXPECT_TRUE(refusal->reason.contains(QStringLiteral("kept"))) << refusal->reason.toStdString();
    EXPECT_EQ(FileNumbers(path), "A,A,X");
}

TEST_F(HistoryRepositoryTest, ContainsFindsExactlyTheNumber) {
    const std::string path = cwd_.Path("History.dat");
    // Even where the file's own column compares without regard to case.
    RunSql(
        path,
        "CREATE TABLE records(id NUMERIC, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT COLLATE "
        "NOCASE, 查询时间 TEXT);" +
            InsertSql("A") + InsertSql("b") + InsertSql("B ") + InsertSql("中文"));
    ASSERT_TRUE(Open(path));
    struct Case {
        const char* number;
        bool held;
    };
    const std::vector<Case> cases = {{"A", true},  {"a", false}, {"b", true},    {"B", false},
                                     {"B ", true}, {"", false},  {"中文", true}, {"中", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Value(repo_.Contains(QString::fromUtf8(c.number))), c.held);
    }
    RunSql(path, InsertSql("C"));
    EXPECT_EQ(Value(repo_.Contains(QStringLiteral("C"))), true);
}

TEST_F(HistoryRepositoryTest, SeesWhatOtherProgramsInsertAndChange) {
    const std::string path = History({});
    EXPECT_EQ(Value(Open(path)), QList<qint64>());

    RunSql(path, "INSERT INTO records VALUES(0,'备注','EMS快递','ems','1234567','2013年6月9日')");
    const HistoryRecord record = ReadAt(0);
    EXPECT_EQ(record.remark, QStringLiteral("备注"));
    EXPECT_EQ(record.companyName, QStringLiteral("EMS快递"));
    EXPECT_EQ(record.companyCode, QStringLiteral("ems"));
    EXPECT_EQ(record.number, QStringLiteral("1234567"));
    EXPECT_EQ(record.queryTime, QStringLiteral("2013年6月9日"));
    EXPECT_EQ(Value(repo_.Contains(QStringLiteral("1234567"))), true);

    RunSql(path, "UPDATE records SET 备注名称 = '又改'; " + InsertSql("B") + InsertSql("C"));
    EXPECT_EQ(ReadAt(0).remark, QStringLiteral("又改"));
    EXPECT_EQ(SeenNumbers(), "1234567,B,C");
    EXPECT_EQ(Value(repo_.Renumber()), RecordKeys(path));
    EXPECT_EQ(FileIds(path), "1,2,3");
}

TEST_F(HistoryRepositoryTest, HoldsNoLockBetweenCalls) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(Open(path));
    // RunSql waits for no lock: a lock still held makes its INSERT fail outright.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"read", [&] { repo_.Read(ReadAt(0).key, LockWait::Action); }},
        {"read for showing", [&] { repo_.Read(ReadAt(1).key, LockWait::None, 4); }},
        {"contains", [&] { repo_.Contains(QStringLiteral("nowhere")); }},
        {"renumber", [&] { EXPECT_TRUE(repo_.Renumber()); }},
        {"add", [&] { EXPECT_TRUE(repo_.Add(NewRecord("D"))); }},
        {"remove", [&] { EXPECT_TRUE(repo_.Remove(ReadAt(0))); }},
        {"a failed remove", [&] { EXPECT_FALSE(repo_.Remove(NewRecord("none"))); }},
        {"keep a state", [&] { EXPECT_TRUE(repo_.KeepState(Parcel("ems", "B"), StateOf("运输中", 1))); }},
        {"read with a state", [&] { EXPECT_TRUE(repo_.Read(ReadAt(0).key, LockWait::None, 4)->state); }},
        {"due for check", [&] { EXPECT_TRUE(repo_.DueForCheck({}, 1)); }},
        {"remove with a state", [&] { EXPECT_TRUE(repo_.Remove(ReadAt(0))); }},
        {"clear", [&] { EXPECT_TRUE(repo_.Clear()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        call();
        RunSql(path, InsertSql(std::string("after ") + name));
    }
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST_F(HistoryRepositoryTest, ALockedFileFailsEachCallAndChangesNothing) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(Open(path));
    const HistoryRecord b = ReadAt(1);
    // Reads of a record and its state together.
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "B"), StateOf("运输中", 1)));
    RunSql(path, "UPDATE records SET id = 9");  // for the renumbering to write
    const std::string before = FileBytes(path);
    {
        // Another program in the middle of a change.
        test::LockedFile lock(path);
        const std::vector<std::pair<const char*, std::function<std::optional<HistoryError>()>>> calls = {
            {"read", [&] { return ErrorOf(repo_.Read(b.key, LockWait::Action)); }},
            {"read for showing", [&] { return ErrorOf(repo_.Read(b.key, LockWait::None, 1024)); }},
            {"contains", [&] { return ErrorOf(repo_.Contains(QStringLiteral("B"))); }},
            {"renumber", [&] { return ErrorOf(repo_.Renumber()); }},
            {"add", [&] { return ErrorOf(repo_.Add(NewRecord("D"))); }},
            {"remove", [&] { return ErrorOf(repo_.Remove(b)); }},
            {"clear", [&] { return ErrorOf(repo_.Clear()); }},
            {"keep a state",
             [&] { return ErrorOf(repo_.KeepState(Parcel("ems", "B"), StateOf("已签收", 2))); }},
            {"due for check", [&] { return ErrorOf(repo_.DueForCheck({}, 5)); }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            test::LogCapture log(kCategory);
            const auto error = call();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, Kind::Locked);
            EXPECT_TRUE(error->reason.contains(QStringLiteral("locked"))) << error->reason.toStdString();
            // A read for showing is asked again at the next repaint: it leaves no line each time.
            if (std::string_view(name) == "read for showing") {
                EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
            } else {
                EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
            }
        }
    }
    EXPECT_EQ(FileBytes(path), before);
    // The state the file could not take is this run's until it can.
    EXPECT_EQ(Described(repo_.Read(b.key, LockWait::Action)->state), Described(StateOf("已签收", 2)));
    EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("已签收")}, 5)), "ems/A,ems/C");
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "B"), StateOf("派件中", 3)));
    EXPECT_EQ(FileStates(path), "ems/B=派件中");
    // Once the other program is done, the same calls go through.
    EXPECT_TRUE(repo_.Remove(b));
    EXPECT_EQ(Value(repo_.Renumber()), RecordKeys(path));
    EXPECT_EQ(FileIds(path), "1,2");
}

TEST_F(HistoryRepositoryTest, AFileLockedWhileOpeningIsWaitedForThenReportedAsLocked) {
    const std::string path = History({"A", "B"});
    RunSql(path, "UPDATE records SET id = 7");
    const std::string before = FileBytes(path);
    {
        test::LockedFile lock(path);
        test::LogCapture log(kCategory);
        const auto error = ErrorOf(Open(path));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Locked);
        EXPECT_FALSE(repo_.IsOpen());
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
    }
    EXPECT_EQ(FileBytes(path), before);
    // A lock let go within the wait is waited out.
    auto lock = std::make_unique<test::LockedFile>(path);
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock.reset();
    });
    const auto keys = Open(path);
    other.join();
    EXPECT_EQ(Value(keys), RecordKeys(path));
    EXPECT_EQ(FileIds(path), "1,2");
}

TEST_F(HistoryRepositoryTest, WhileAnotherProgramWritesTheRecordsAreReadAndTheNumberingLeftForLater) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(Open(path));
    RunSql(path, "UPDATE records SET id = 0");
    {
        test::WritingFile other(path, "INSERT INTO records VALUES(0, 'r', 'c', 'x', 'D', 't')");
        // Waiting for the other writer would wait for ever: it waits for this reader to go.
        test::LogCapture log(kCategory);
        const auto keys = repo_.Renumber();
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->size(), 3);
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        EXPECT_EQ(FileIds(path), "0,0,0");
        EXPECT_EQ(SeenNumbers(), "A,B,C");
        EXPECT_EQ(Value(repo_.Contains(QStringLiteral("D"))), false);
        other.Commit();
    }
    EXPECT_TRUE(repo_.Renumber());
    EXPECT_EQ(FileIds(path), "1,2,3,4");
    EXPECT_EQ(SeenNumbers(), "A,B,C,D");
}

TEST_F(HistoryRepositoryTest, AnActionWaitsForALockThatIsSoonLetGo) {
    const std::string path = History({"A"});
    ASSERT_TRUE(Open(path));
    const qint64 a = ReadAt(0).key;
    auto lock = std::make_unique<test::LockedFile>(path);
    EXPECT_FALSE(repo_.Read(a, LockWait::None));  // painting never waits
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock.reset();
    });
    EXPECT_TRUE(repo_.Add(NewRecord("B")));
    other.join();
    EXPECT_EQ(FileNumbers(path), "A,B");
}

TEST_F(HistoryRepositoryTest, AReadOnlyFileIsListedButRefusesEveryChange) {
    const std::string path = History({"A", "B"});  // ids 0: the numbering cannot be written
    std::optional<QList<qint64>> opened;
    ASSERT_TRUE(test::OpenedReadOnly(path, [&] { opened = Value(Open(path)); }));
    EXPECT_EQ(opened, RecordKeys(path));
    EXPECT_EQ(SeenNumbers(), "A,B");
    EXPECT_EQ(Value(repo_.Contains(QStringLiteral("B"))), true);

    const HistoryRecord a = ReadAt(0);
    const std::vector<std::pair<const char*, std::function<std::optional<HistoryError>()>>> changes = {
        {"add", [&] { return ErrorOf(repo_.Add(NewRecord("C"))); }},
        {"remove", [&] { return ErrorOf(repo_.Remove(a)); }},
        {"clear", [&] { return ErrorOf(repo_.Clear()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const auto error = change();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Failed);
        EXPECT_TRUE(error->reason.contains(QStringLiteral("readonly"))) << error->reason.toStdString();
    }
    // The records' order, read for the numbering that cannot be written, is there all the same; the
    // refused write is logged.
    test::LogCapture log(kCategory);
    EXPECT_EQ(Value(repo_.Renumber()), RecordKeys(path));
    EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
    EXPECT_EQ(FileNumbers(path), "A,B");
    EXPECT_EQ(FileIds(path), "0,0");
    EXPECT_EQ(SeenNumbers(), "A,B");
}

TEST_F(HistoryRepositoryTest, ClearAndRemoveLeaveNoDeletedTextReadableInTheFile) {
    const std::string path = History({"SECRET-ONE", "kept"});
    RunSql(path,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
           " INSERT INTO records SELECT i, '备注', 'EMS快递', 'ems', 'SECRET-NUMBER-' || i, 't' FROM n");
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(repo_.Remove(ReadAt(0)));
    EXPECT_EQ(FileBytes(path).find("SECRET-ONE"), std::string::npos);
    EXPECT_NE(FileBytes(path).find("SECRET-NUMBER-"), std::string::npos);

    EXPECT_TRUE(repo_.Clear());
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM records"), "0");
    EXPECT_EQ(FileBytes(path).find("SECRET-NUMBER"), std::string::npos);
    EXPECT_EQ(IntegrityCheck(path), "ok");
    EXPECT_TRUE(repo_.Add(NewRecord("D")));
    EXPECT_EQ(SeenNumbers(), "D");
    EXPECT_EQ(FileIds(path), "1");
}

TEST_F(HistoryRepositoryTest, RenumberingWritesExactlyTheIdsThatDiffer) {
    struct Case {
        const char* name;
        const char* change;  // from ten records numbered 1..10
        const char* ids;     // afterwards
        int written;
    };
    const std::vector<Case> cases = {
        {"nothing", "", "1,2,3,4,5,6,7,8,9,10", 0},
        {"the first deleted", "DELETE FROM records WHERE rowid = 1", "1,2,3,4,5,6,7,8,9", 9},
        {"one in the middle deleted", "DELETE FROM records WHERE rowid = 6", "1,2,3,4,5,6,7,8,9", 4},
        {"the last deleted", "DELETE FROM records WHERE rowid = 10", "1,2,3,4,5,6,7,8,9", 0},
        {"two apart deleted", "DELETE FROM records WHERE rowid IN (3, 7)", "1,2,3,4,5,6,7,8", 6},
        {"one saved", "INSERT INTO records VALUES(0, 'r', 'c', 'x', 'N', 't')", "1,2,3,4,5,6,7,8,9,10,11", 1},
        {"one added with any id by another tool",
         "INSERT INTO records VALUES(-7, 'r', 'c', 'x', 'N', 't');"
         "INSERT INTO records VALUES(NULL, 'r', 'c', 'x', 'N', 't');"
         "INSERT INTO records VALUES('n/a', 'r', 'c', 'x', 'N', 't');"
         "INSERT INTO records VALUES(12.5, 'r', 'c', 'x', 'N', 't');"
         "INSERT INTO records VALUES(9223372036854775807, 'r', 'c', 'x', 'N', 't')",
         "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 5},
        {"one added with a row key below the others",
         "INSERT INTO records(rowid, id, 快递单号) VALUES(-3, 1, 'first')", "1,2,3,4,5,6,7,8,9,10,11", 10},
        {"all off by a thousand", "UPDATE records SET id = id + 1000", "1,2,3,4,5,6,7,8,9,10", 10},
        {"ids scrambled", "UPDATE records SET id = (rowid * 7) % 10", "1,2,3,4,5,6,7,8,9,10", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCwd here;
        const std::string path = here.Path("History.dat");
        MakeHistoryFile(path);
        RunSql(path,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)"
               " INSERT INTO records SELECT i, 'r', 'c', 'x', 'N' || i, 't' FROM n");
        RunSql(path, c.change);
        RunSql(path,
               "CREATE TABLE written(rowid_ INTEGER);"
               "CREATE TRIGGER count_writes AFTER UPDATE ON records BEGIN INSERT INTO written "
               "VALUES(old.rowid); "
               "END;");
        HistoryRepository repo;
        ASSERT_TRUE(repo.Open(QString::fromStdString(path)));
        EXPECT_EQ(FileIds(path), c.ids);
        EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM written"), std::to_string(c.written));
        EXPECT_TRUE(repo.Renumber());
        EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM written"), std::to_string(c.written));
    }
}

TEST_F(HistoryRepositoryTest, RenumberingAFileNumberedAnyOldWayWritesEveryWrongIdInOneGo) {
    const std::string path = History({});
    // Every other record wrong, more stretches of wrong ids than are written one by one.
    RunSql(
        path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
        " INSERT INTO records SELECT CASE WHEN i % 2 THEN i ELSE 0 END, 'r', 'c', 'x', 'N' || i, 't' FROM n");
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM records WHERE id IS NOT rowid"), "0");
    EXPECT_EQ(QuerySql(path, "SELECT max(id) FROM records"), "5000");

    // Ids a column of real numbers holds are moved as reals.
    TempCwd here;
    const std::string reals = here.Path("History.dat");
    RunSql(reals,
           "CREATE TABLE records(id REAL, 备注名称 TEXT, 公司名称 TEXT, 公司代码 TEXT, 快递单号 TEXT, "
           "查询时间 TEXT);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)"
           " INSERT INTO records SELECT i, 'r', 'c', 'x', 'N' || i, 't' FROM n;"
           "DELETE FROM records WHERE rowid = 2");
    HistoryRepository repo;
    ASSERT_TRUE(repo.Open(QString::fromStdString(reals)));
    EXPECT_EQ(FileIds(reals), "1.0,2.0,3.0,4.0");
}

TEST_F(HistoryRepositoryTest, HugeTextsAreReadShortForShowingAndWholeForActing) {
    const std::string path = History({});
    RunSql(path,
           "INSERT INTO records VALUES(1, replace(printf('%2000000s', ''), ' ', '长'), 'EMS快递', 'ems', "
           "replace(printf('%1000000s', ''), ' ', '9'), 't')");
    const auto keys = Open(path);
    ASSERT_TRUE(keys);
    const qint64 key = keys->at(0);
    const auto shown = repo_.Read(key, LockWait::None, 1024);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->remark, QString(1025, QChar(0x957F)));
    EXPECT_EQ(shown->number, QString(1025, QLatin1Char('9')));
    EXPECT_EQ(shown->companyName, QStringLiteral("EMS快递"));
    EXPECT_TRUE(repo_.Read(key, LockWait::None, 0)->remark.size() == 1);

    const auto whole = repo_.Read(key, LockWait::Action);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->remark.size(), 2000000);
    EXPECT_EQ(whole->storedNumber.size(), 1000000);
    EXPECT_EQ(Value(repo_.Contains(whole->number)), true);
    EXPECT_TRUE(repo_.Add(NewRecord("EA123456789CN")));
    EXPECT_TRUE(repo_.Renumber());
    EXPECT_EQ(
        QuerySql(path, "SELECT length(备注名称) || ',' || length(快递单号) FROM records WHERE rowid = 1"),
        "2000000,1000000");
    EXPECT_TRUE(repo_.Remove(*whole));
    EXPECT_EQ(FileNumbers(path), "EA123456789CN");
}

TEST_F(HistoryRepositoryTest, KeepsNothingOfItsOwnInTheFileAndLeavesWhatOlderVersionsLeft) {
    const std::string path = History({"A", "B", "C"});
    // What an older version of the program wrote beside the records.
    RunSql(
        path,
        "CREATE TABLE yjx_numbering(runs BLOB, counter INTEGER); INSERT INTO yjx_numbering VALUES(x'01', 7);"
        "CREATE INDEX records_快递单号 ON records(快递单号 COLLATE BINARY)");
    const std::string schema = "SELECT group_concat(type || ' ' || name) FROM sqlite_schema";
    const std::string before = QuerySql(path, schema);
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(repo_.Add(NewRecord("D")));
    EXPECT_TRUE(repo_.Remove(ReadAt(0)));
    EXPECT_TRUE(repo_.Renumber());
    EXPECT_EQ(Value(repo_.Contains(QStringLiteral("D"))), true);
    EXPECT_EQ(QuerySql(path, schema), before);
    EXPECT_EQ(QuerySql(path, "SELECT quote(runs) || counter FROM yjx_numbering"), "X'01'7");
    EXPECT_TRUE(repo_.Clear());
    EXPECT_EQ(QuerySql(path, schema), before);
    EXPECT_EQ(IntegrityCheck(path), "ok");

    // And a file that had none of it gets none.
    TempCwd here;
    const std::string plain = here.Path("History.dat");
    MakeHistoryFile(plain);
    HistoryRepository repo;
    ASSERT_TRUE(repo.Open(QString::fromStdString(plain)));
    EXPECT_TRUE(repo.Add(NewRecord("E")));
    EXPECT_TRUE(repo.Renumber());
    EXPECT_EQ(QuerySql(plain, schema), "table records");
}

TEST_F(HistoryRepositoryTest, WithoutAFileEveryCallFails) {
    test::LogCapture log(kCategory);
    EXPECT_FALSE(repo_.IsOpen());
    const std::vector<std::optional<HistoryError>> errors = {
        ErrorOf(repo_.Renumber()),
        ErrorOf(repo_.Read(1, LockWait::None, 10)),
        ErrorOf(repo_.Contains(QStringLiteral("A"))),
        ErrorOf(repo_.Add(NewRecord("A"))),
        ErrorOf(repo_.Remove(NewRecord("A"))),
        ErrorOf(repo_.Clear()),
        ErrorOf(repo_.KeepState(Parcel("ems", "A"), StateOf("运输中", 1))),
        ErrorOf(repo_.DueForCheck({}, 1)),
    };
    for (const auto& error : errors) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Failed);
    }
    EXPECT_EQ(log.Messages().size(), 8);

    // Opening another file after one failed starts afresh.
    EXPECT_FALSE(repo_.Open(QString::fromStdString(cwd_.Path("missing.dat"))));
    ASSERT_TRUE(Open(History({"A"})));
    EXPECT_EQ(SeenNumbers(), "A");
}

TEST_F(HistoryRepositoryTest, AFileCutShortWhileOpenFailsCallsAndCrashesNothing) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(Open(path));
    const HistoryRecord b = ReadAt(1);
    fs::resize_file(path, 0);
    const auto keys = repo_.Renumber();
    EXPECT_TRUE(!keys || keys->isEmpty());
    EXPECT_FALSE(repo_.Read(b.key, LockWait::None, 16));
    EXPECT_FALSE(repo_.Remove(b));
    EXPECT_FALSE(repo_.Add(NewRecord("D")));
    EXPECT_FALSE(Value(repo_.Contains(QStringLiteral("A"))).value_or(false));
    EXPECT_FALSE(repo_.KeepState(Parcel("ems", "B"), StateOf("运输中", 1)));
    EXPECT_EQ(Value(repo_.DueForCheck({}, 1)).value_or(QList<ParcelKey>()).size(), 0);

    const std::string other = History({"A", "B", "C"}, "Other.dat");
    ASSERT_TRUE(Open(other));
    RunSql(other,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
           " INSERT INTO records SELECT i, '备注', 'EMS快递', 'ems', 'EA' || i, 't' FROM n");
    fs::resize_file(other, 4096 * 8);
    EXPECT_FALSE(repo_.Renumber());
    EXPECT_FALSE(repo_.Add(NewRecord("D")));
}

TEST_F(HistoryRepositoryTest, AKeptStateIsReadWithEveryRecordHoldingItsCodeAndNumber) {
    const std::string path = History({"A", "B", "A"});
    // Keys compare exactly as stored.
    RunSql(path, RecordSql("'EMS'", "'A'") + RecordSql("'ems'", "'A '") + RecordSql("'shunfeng'", "'A'"));
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(SeenStates(), "-,-,-,-,-,-");
    EXPECT_EQ(Described(ReadAt(0).state), "none");

    EXPECT_TRUE(repo_.KeepState(Parcel("ems", "A"), StateOf("运输中", 1000)));
    EXPECT_EQ(SeenStates(), "运输中,-,运输中,-,-,-");
    EXPECT_EQ(Described(ReadAt(2).state), "运输中|2024-05-01 10:00:00|快件已到达【上海】|1000");
    EXPECT_EQ(Described(repo_.Read(ReadAt(0).key, LockWait::None, 1024)->state), Described(ReadAt(0).state));
    // A later answer replaces the state; another parcel's is its own.
    EXPECT_TRUE(repo_.KeepState(Parcel("ems", "A"), StateOf("已签收", 2000)));
    EXPECT_TRUE(repo_.KeepState(Parcel("shunfeng", "A"), StateOf("派件中", 1500)));
    EXPECT_EQ(SeenStates(), "已签收,-,已签收,-,-,派件中");
    EXPECT_EQ(Described(ReadAt(0).state), "已签收|2024-05-01 10:00:00|快件已到达【上海】|2000");
    EXPECT_EQ(FileStates(path), "ems/A=已签收,shunfeng/A=派件中");

    // A huge step is stored cut, never half a character, and read shorter still for showing.
    ParcelState huge = StateOf("运输中", 3000);
    huge.latestStep = QString(100000, QChar(0x957F));
    huge.latestTime = QStringLiteral("x") + QStringLiteral("😀").repeated(300);
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "B"), huge));
    EXPECT_EQ(
        QuerySql(path, "SELECT length(最新进度) || ',' || length(最新时间) FROM states WHERE 快递单号 = 'B'"),
        "500,250");
    const auto whole = ReadAt(1).state;
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->latestStep, QString(500, QChar(0x957F)));
    EXPECT_EQ(whole->latestTime, QStringLiteral("x") + QStringLiteral("😀").repeated(249));
    const auto shown = repo_.Read(ReadAt(1).key, LockWait::None, 16)->state;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->latestStep, QString(17, QChar(0x957F)));
    EXPECT_EQ(shown->state, QStringLiteral("运输中"));
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST_F(HistoryRepositoryTest, TheStateTableIsMadeWithTheFirstStateAndRecordsIsNeverTouched) {
    const std::string path = History({"A", "B"});
    const std::string records =
        "SELECT group_concat(type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, ''), ';') FROM "
        "sqlite_schema";
    const std::string schema = QuerySql(path, records);
    ASSERT_TRUE(Open(path));
    // Read, listed and asked for parcels no record holds, the file stays as it was, byte for byte.
    const std::string before = FileBytes(path);
    EXPECT_EQ(SeenStates(), "-,-");
    EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("已签收")}, 5000)), "ems/A,ems/B");
    for (const ParcelKey& nowhere :
         {Parcel("ems", "C"), Parcel("EMS", "A"), Parcel("ems", "a"), Parcel("", "")}) {
        SCOPED_TRACE(nowhere.companyCode.toStdString() + "/" + nowhere.number.toStdString());
        test::LogCapture log(kCategory);
        EXPECT_TRUE(repo_.KeepState(nowhere, StateOf("运输中", 1000)));
        EXPECT_TRUE(log.Messages().isEmpty());
    }
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(fs::exists(path + "-journal"));

    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "B"), StateOf("运输中", 1000)));
    EXPECT_EQ(QuerySql(path, "SELECT sql FROM sqlite_schema WHERE name = 'states'"), kStatesSql);
    EXPECT_EQ(QuerySql(path, records),
              schema + ";table states states " + kStatesSql + ";index sqlite_autoindex_states_1 states ");
    EXPECT_EQ(FileNumbers(path), "A,B");
    EXPECT_EQ(FileIds(path), "1,2");
    // With the table there, a parcel no record holds still gets no row.
    EXPECT_TRUE(repo_.KeepState(Parcel("ems", "C"), StateOf("运输中", 1000)));
    EXPECT_EQ(FileStates(path), "ems/B=运输中");
    EXPECT_EQ(SeenStates(), "-,运输中");
}

// A refresh's batch: more parcels than one lookup takes, some held by no record (deleted meanwhile,
// or differing only in case), written in one change.
// A refresh's batch meets another program's lock: it is tried again with the next batch, so nothing
// is kept for the run alone and nothing is said.
TEST_F(HistoryRepositoryTest, ABatchThatMeetsALockWithoutWaitingKeepsNothingAndCanBeTriedAgain) {
    const std::string path = History({"A", "B"});
    ASSERT_TRUE(Open(path));
    const QList<ParcelCheck> batch = {{Parcel("ems", "A"), StateOf("已签收", 1)}};
    {
        test::LockedFile lock(path);
        test::LogCapture log(kCategory);
        const auto error = ErrorOf(repo_.KeepStates(batch, LockWait::None));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Locked);
        EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
    }
    EXPECT_EQ(SeenStates(), "-,-");
    EXPECT_TRUE(repo_.KeepStates(batch, LockWait::None));
    EXPECT_EQ(SeenStates(), "已签收,-");
    EXPECT_EQ(FileStates(path), "ems/A=已签收");
}

TEST_F(HistoryRepositoryTest, ABatchOfStatesIsKeptForTheParcelsRecordsHoldAndNoOthers) {
    std::vector<std::string> numbers;
    for (int i = 0; i < 1000; ++i) numbers.push_back(QStringLiteral("N%1").arg(i).toStdString());
    const std::string path = History(numbers);
    ASSERT_TRUE(Open(path));
    QList<ParcelCheck> checks;
    for (int i = 0; i < 1000; i += 2)
        checks.append(
            {Parcel("ems", QStringLiteral("N%1").arg(i).toStdString().c_str()), StateOf("已签收", i)});
    for (const ParcelKey& nowhere : {Parcel("ems", "N1000"), Parcel("EMS", "N1"), Parcel("ems", "n3")})
        checks.append({nowhere, StateOf("运输中", 1)});
    ASSERT_TRUE(repo_.KeepStates(checks));
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM states"), "500");
    EXPECT_EQ(
        QuerySql(path,
                 "SELECT count(*) FROM states WHERE 状态 = '已签收' AND 检查时间 = CAST(substr(快递单号, 2) "
                 "AS INTEGER) AND CAST(substr(快递单号, 2) AS INTEGER) % 2 = 0"),
        "500");
    EXPECT_EQ(Described(ReadAt(998).state), Described(StateOf("已签收", 998)));
    EXPECT_FALSE(ReadAt(999).state);
    // A batch no record holds makes no table of states in a file without one.
    const std::string other = History({"A"}, "Other.dat");
    ASSERT_TRUE(Open(other));
    EXPECT_TRUE(repo_.KeepStates(
        {{Parcel("ems", "B"), StateOf("运输中", 1)}, {Parcel("ems", "C"), StateOf("运输中", 1)}}));
    EXPECT_EQ(QuerySql(other, "SELECT count(*) FROM sqlite_schema WHERE name = 'states'"), "0");
}

TEST_F(HistoryRepositoryTest, AStateOutlivesRenumberingAndOtherRecordsGoing) {
    const std::string path = History({"A", "B", "C", "D"});
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "C"), StateOf("运输中", 1000)));
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "A"), StateOf("已签收", 1000)));
    EXPECT_TRUE(repo_.Remove(ReadAt(0)));
    EXPECT_EQ(SeenStates(), "-,运输中,-");
    // Another program deletes and adds records; the renumbering moves every id.
    RunSql(path, "DELETE FROM records WHERE 快递单号 = 'B';" + InsertSql("E"));
    EXPECT_TRUE(repo_.Renumber());
    EXPECT_TRUE(repo_.Add(NewRecord("F")));
    EXPECT_EQ(FileIds(path), "1,2,3,4");
    EXPECT_EQ(SeenStates(), "运输中,-,-,-");
    EXPECT_EQ(Described(ReadAt(0).state), Described(StateOf("运输中", 1000)));
    EXPECT_EQ(FileStates(path), "ems/C=运输中");
}

TEST_F(HistoryRepositoryTest, RemovingTheLastRecordOfAParcelRemovesItsStateInTheSameChange) {
    const std::string path = History({"A", "B", "A", "C"});
    ASSERT_TRUE(Open(path));
    for (const char* number : {"A", "B", "C"})
        ASSERT_TRUE(repo_.KeepState(Parcel("ems", number), StateOf("运输中", 1)));
    const HistoryRecord firstA = ReadAt(0);
    EXPECT_TRUE(repo_.Remove(firstA));
    EXPECT_EQ(FileStates(path), "ems/A=运输中,ems/B=运输中,ems/C=运输中");
    EXPECT_TRUE(repo_.Remove(ReadAt(1)));
    EXPECT_EQ(FileStates(path), "ems/B=运输中,ems/C=运输中");
    EXPECT_EQ(SeenStates(), "运输中,运输中");

    // A delete that does not happen takes no state with it.
    const HistoryRecord c = ReadAt(1);
    struct Case {
        const char* name;
        HistoryRecord record;
        const char* trigger;  // how the file refuses, as a full disk would
    };
    HistoryRecord changed = c;
    changed.storedNumber = "D";
    const std::vector<Case> cases = {
        {"the record gone", firstA, nullptr},
        {"the record changed since it was read", changed, nullptr},
        {"the record's delete refused", c,
         "CREATE TRIGGER refuse BEFORE DELETE ON records BEGIN SELECT RAISE(ABORT, 'kept'); END"},
        {"the state's delete refused", c,
         "CREATE TRIGGER refuse BEFORE DELETE ON states BEGIN SELECT RAISE(ABORT, 'kept'); END"},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.name);
        if (r.trigger) RunSql(path, r.trigger);
        EXPECT_FALSE(repo_.Remove(r.record));
        EXPECT_EQ(FileNumbers(path), "B,C");
        EXPECT_EQ(FileStates(path), "ems/B=运输中,ems/C=运输中");
        if (r.trigger) RunSql(path, "DROP TRIGGER refuse");
    }
    EXPECT_TRUE(repo_.Remove(c));
    EXPECT_EQ(FileStates(path), "ems/B=运输中");

    // Clear takes every state, with the records or not at all.
    RunSql(path, InsertSql("D") +
                     "CREATE TRIGGER refuse BEFORE DELETE ON states BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "D"), StateOf("已签收", 1)));
    EXPECT_FALSE(repo_.Clear());
    EXPECT_EQ(FileNumbers(path), "B,D");
    EXPECT_EQ(FileStates(path), "ems/B=运输中,ems/D=已签收");
    RunSql(path, "DROP TRIGGER refuse");
    EXPECT_TRUE(repo_.Clear());
    EXPECT_EQ(QuerySql(path, "SELECT (SELECT count(*) FROM records) || ',' || (SELECT count(*) FROM states)"),
              "0,0");
    ASSERT_TRUE(repo_.Add(NewRecord("B")));
    EXPECT_EQ(SeenStates(), "-");
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST_F(HistoryRepositoryTest, DueForCheckListsEachUnsettledParcelOnceInRecordOrder) {
    const std::string path = History({});
    RunSql(path, RecordSql("'ems'", "'N1'") + RecordSql("'ems'", "'S1'") + RecordSql("'ems'", "'T1'") +
                     RecordSql("'ems'", "'T2'") + RecordSql("'ems'", "'T3'") + RecordSql("'ems'", "'N1'") +
                     RecordSql("''", "'E1'") + RecordSql("'ems'", "NULL") + RecordSql("NULL", "'F1'") +
                     RecordSql("'ems'", "''") + RecordSql("'shunfeng'", "'N1'") + RecordSql("'ems'", "'R1'") +
                     RecordSql("'ems'", "'T1'"));
    ASSERT_TRUE(Open(path));
    // Before any state is kept, every parcel is due.
    EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("已签收")}, 1000)),
              "ems/N1,ems/S1,ems/T1,ems/T2,ems/T3,shunfeng/N1,ems/R1");
    const std::vector<std::pair<ParcelKey, ParcelState>> kept = {
        {Parcel("ems", "S1"), StateOf("已签收", 100)},  {Parcel("ems", "T1"), StateOf("运输中", 100)},
        {Parcel("ems", "T2"), StateOf("运输中", 1000)}, {Parcel("ems", "T3"), StateOf("运输中", 999)},
        {Parcel("ems", "R1"), StateOf("退回", 100)},
    };
    for (const auto& [parcel, state] : kept) ASSERT_TRUE(repo_.KeepState(parcel, state));
    struct Case {
        QStringList settled;
        qint64 checkedBefore;
        const char* due;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("已签收"), QStringLiteral("退回")}, 1000, "ems/N1,ems/T1,ems/T3,shunfeng/N1"},
        {{QStringLiteral("已签收")}, 1000, "ems/N1,ems/T1,ems/T3,shunfeng/N1,ems/R1"},
        {{}, 1000, "ems/N1,ems/S1,ems/T1,ems/T3,shunfeng/N1,ems/R1"},
        {{QStringLiteral("已签收")}, 1001, "ems/N1,ems/T1,ems/T2,ems/T3,shunfeng/N1,ems/R1"},
        {{QStringLiteral("已签收"), QStringLiteral("退回")}, 100, "ems/N1,shunfeng/N1"},
        // A word compares exactly.
        {{QStringLiteral("已签收 ")}, 101, "ems/N1,ems/S1,ems/T1,shunfeng/N1,ems/R1"},
    };
    const std::string before = FileBytes(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settled.join(',').toStdString() + " before " + std::to_string(c.checkedBefore));
        EXPECT_EQ(Listed(repo_.DueForCheck(c.settled, c.checkedBefore)), c.due);
    }
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(HistoryRepositoryTest, AReadOnlyFileShowsItsStatesAndKeepsNewOnesForTheRun) {
    for (const bool withTable : {true, false}) {
        SCOPED_TRACE(withTable ? "with a state table" : "without one");
        path_ = cwd_.Path(withTable ? "History.dat" : "Other.dat");
        MakeHistoryFile(path_);
        RunSql(path_, InsertSql("A") + InsertSql("B") + InsertSql("C") + "UPDATE records SET id = rowid");
        if (withTable) {
            HistoryRepository writer;
            ASSERT_TRUE(writer.Open(QString::fromStdString(path_)));
            ASSERT_TRUE(writer.KeepState(Parcel("ems", "A"), StateOf("已签收", 100)));
        }
        const std::string before = FileBytes(path_);
        ASSERT_TRUE(
            test::OpenedReadOnly(path_, [&] { ASSERT_TRUE(repo_.Open(QString::fromStdString(path_))); }));
        EXPECT_EQ(SeenStates(), withTable ? "已签收,-,-" : "-,-,-");

        test::LogCapture log(kCategory);
        for (const auto& [number, state] : {std::pair("B", "运输中"), std::pair("C", "已签收")}) {
            const auto error = ErrorOf(repo_.KeepState(Parcel("ems", number), StateOf(state, 1000)));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, Kind::Failed);
            EXPECT_TRUE(error->reason.contains(QStringLiteral("readonly"))) << error->reason.toStdString();
        }
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        // This run shows and weighs what the file could not take.
        EXPECT_EQ(SeenStates(), withTable ? "已签收,运输中,已签收" : "-,运输中,已签收");
        EXPECT_EQ(Described(repo_.Read(ReadAt(1).key, LockWait::None, 4)->state),
                  "运输中|2024-|快件已到达|1000");
        EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("已签收")}, 1500)),
                  withTable ? "ems/B" : "ems/A,ems/B");
        EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("已签收")}, 500)), withTable ? "" : "ems/A");
        EXPECT_EQ(FileBytes(path_), before);
        EXPECT_EQ(log.Messages().size(), 1);
    }
}

TEST_F(HistoryRepositoryTest, AStatesTableThatIsNotTheProgramsIsLeftAlone) {
    const std::string row = "INSERT INTO states VALUES('ems', 'A', '已签收', 't', 's', 1)";
    struct Case {
        const char* name;
        std::string sql;  // made before the program opens the file
        bool rows;        // it holds a row for A, which stays
    };
    const std::vector<Case> cases = {
        {"a view",
         "CREATE VIEW states AS SELECT 公司代码, 快递单号, '已签收' AS 状态, '' AS 最新时间, '' AS 最新进度, "
         "0 AS "
         "检查时间 FROM records",
         false},
        {"a column missing",
         "CREATE TABLE states(公司代码 TEXT, 快递单号 TEXT, 状态 TEXT, PRIMARY KEY(公司代码, 快递单号));"
         "INSERT INTO states VALUES('ems', 'A', '已签收')",
         true},
        {"in capitals, numbers for keys",
         "CREATE TABLE STATES(公司代码 INTEGER, 快递单号 INTEGER, 状态 TEXT, 最新时间 TEXT, 最新进度 TEXT, "
         "检查时间 "
         "INTEGER);" +
             row,
         true},
        {"without rowid", std::string(kStatesSql) + " WITHOUT ROWID;" + row, true},
        {"an index of that name", "CREATE TABLE mine(x); CREATE INDEX states ON mine(x)", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        path_ = cwd_.Path(std::string("History") + std::to_string(i) + ".dat");
        MakeHistoryFile(path_);
        RunSql(path_, InsertSql("A") + InsertSql("B") + c.sql);
        const std::string schema = "SELECT group_concat(sql, ';') FROM sqlite_schema WHERE name <> 'records'";
        const std::string theirs = QuerySql(path_, schema);

        test::LogCapture log(kCategory);
        ASSERT_TRUE(repo_.Open(QString::fromStdString(path_)));
        EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
        EXPECT_EQ(SeenStates(), "-,-");
        const auto error = ErrorOf(repo_.KeepState(Parcel("ems", "A"), StateOf("运输中", 1000)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, Kind::Failed);
        EXPECT_EQ(log.Messages().size(), 1);
        EXPECT_EQ(SeenStates(), "运输中,-");
        EXPECT_EQ(Listed(repo_.DueForCheck({QStringLiteral("运输中")}, 5000)), "ems/B");

        // The state kept for this run goes with the parcel's last record: the parcel saved again
        // starts without one.
        EXPECT_TRUE(repo_.Remove(ReadAt(0)));
        ASSERT_TRUE(repo_.Add(NewRecord("A")));
        EXPECT_EQ(SeenStates(), "-,-");
        EXPECT_TRUE(repo_.Clear());
        EXPECT_EQ(QuerySql(path_, schema), theirs);
        if (c.rows) {
            EXPECT_EQ(QuerySql(path_, "SELECT group_concat(快递单号 || 状态) FROM states"), "A已签收");
        }
        EXPECT_EQ(IntegrityCheck(path_), "ok");
    }
}

TEST_F(HistoryRepositoryTest, AStateTableAnotherProgramMakesOrDropsIsFollowed) {
    const std::string path = History({"A", "B"});
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(SeenStates(), "-,-");
    // Another copy of the program keeps a state.
    HistoryRepository other;
    ASSERT_TRUE(other.Open(QString::fromStdString(path)));
    ASSERT_TRUE(other.KeepState(Parcel("ems", "A"), StateOf("运输中", 1000)));
    // Shown from the list's next refresh on.
    EXPECT_TRUE(repo_.Renumber());
    EXPECT_EQ(SeenStates(), "运输中,-");
    EXPECT_EQ(Listed(repo_.DueForCheck({}, 1000)), "ems/B");

    // A tool drops the table: the states are gone, nothing else.
    RunSql(path, "DROP TABLE states");
    {
        test::LogCapture log(kCategory);
        EXPECT_EQ(Described(repo_.Read(ReadAt(0).key, LockWait::None, 16)->state), "none");
        EXPECT_EQ(SeenStates(), "-,-");
        EXPECT_EQ(Listed(repo_.DueForCheck({}, 1000)), "ems/A,ems/B");
        EXPECT_TRUE(repo_.Remove(ReadAt(1)));
        EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
    }
    ASSERT_TRUE(repo_.KeepState(Parcel("ems", "A"), StateOf("已签收", 2000)));
    EXPECT_EQ(Described(other.Read(ReadAt(0).key, LockWait::Action)->state),
              Described(StateOf("已签收", 2000)));

    // One made by hand from the same text is the program's.
    RunSql(path, std::string("DROP TABLE states;") + kStatesSql +
                     "; INSERT INTO states VALUES('ems', 'A', '退回', 't', 's', 5)");
    EXPECT_EQ(SeenStates(), "退回");
    EXPECT_TRUE(repo_.KeepState(Parcel("ems", "A"), StateOf("已签收", 6)));
    EXPECT_EQ(FileStates(path), "ems/A=已签收");

    // And one of its own put in its place is left alone.
    RunSql(path, "DROP TABLE states; CREATE TABLE states(x)");
    test::LogCapture log(kCategory);
    EXPECT_EQ(SeenStates(), "-");
    EXPECT_EQ(
        ErrorOf(repo_.KeepState(Parcel("ems", "A"), StateOf("运输中", 3000))).value_or(HistoryError{}).kind,
        Kind::Failed);
    EXPECT_TRUE(OneWarning(log)) << log.Messages().join('\n').toStdString();
    EXPECT_EQ(QuerySql(path, "SELECT sql FROM sqlite_schema WHERE name = 'states'"),
              "CREATE TABLE states(x)");
    EXPECT_TRUE(repo_.Clear());
}

}  // namespace
}  // namespace yjx
