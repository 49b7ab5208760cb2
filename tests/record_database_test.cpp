// The record database on real SQLite files in a temporary folder, with plain SQL playing the other
// programs that read and write the same files.
#include "platform/store/record_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "history/history_record.h"
#include "platform/store/fatal.h"
#include "platform/text/codec.h"
#include "support/fatal_throws.h"
#include "support/sql_fixture.h"

namespace yjx {
namespace {

namespace fs = std::filesystem;
using test::IntegrityCheck;
using test::MakeHistoryFile;
using test::QuerySql;
using test::RunSql;
using test::TempCwd;

// The waybill number field, which the tests use to tell records apart.
constexpr const char* kNumber = "快递单号";

// A record as another program adds it: every value given, the id left at 0.
std::string InsertSql(const std::string& number) {
    // The number is pasted into the SQL unescaped, so it must hold no quote. A second connection
    // writes the row, not the RecordDatabase under test.
    return "INSERT INTO records VALUES(0,'备注','EMS快递','ems','" + number + "','2013年6月9日');";
}

// Waybill numbers in record order, as a second connection sees the file.
std::string FileNumbers(const std::string& path) {
    // Ordered by rowid, this is insertion order, so it shows exactly which records a delete
    // removed.
    return QuerySql(path, "SELECT group_concat(快递单号) FROM (SELECT 快递单号 FROM records ORDER BY rowid)");
}

// Works because the fixture's fatalThrows_ turns a fatal stop into a thrown test::FatalError. Any
// other exception escapes the check.
bool IsFatal(const std::function<void()>& action) {
    try {
        action();
    } catch (const test::FatalError&) {
        return true;
    }
    return false;
}

// Every test runs in its own temporary working folder, so bare names such as "History.dat" land in
// it. Members are destroyed in reverse order, so db_ closes before cwd_ and fatalThrows_ go.
class RecordDatabaseTest : public ::testing::Test {
protected:
    // The program's own History.dat holding one record per waybill number.
    std::string History(const std::vector<std::string>& numbers, const std::string& name = "History.dat") {
        const std::string path = cwd_.Path(name);
        MakeHistoryFile(path);
        for (const auto& number : numbers) RunSql(path, InsertSql(number));
        return path;
    }

    // Waybill numbers in record order, as the facility sees them.
    std::string SeenNumbers() {
        std::string out;
        // Moves the cursor to each record in turn, leaving it on the last. RecordCount is asked
        // again on every pass.
        for (std::int64_t n = 1; n <= db_.RecordCount(); ++n) {
            db_.GoTo(n);
            out += (n > 1 ? "," : "") + db_.ReadText(kNumber);
        }
        return out;
    }

    test::FatalThrows fatalThrows_;
    TempCwd cwd_;
    RecordDatabase db_;
};

TEST_F(RecordDatabaseTest, OpenRefusesAnythingButAnExistingRecordsFile) {
    History({"A"});
    ASSERT_TRUE(db_.Open("History.dat"));
    RunSql(cwd_.Path("other.db"), "CREATE TABLE notes(a TEXT)");
    RunSql(cwd_.Path("view.db"), "CREATE TABLE t(a TEXT); CREATE VIEW records AS SELECT a FROM t");
    std::ofstream("notes.txt") << "plain words, not a database\n";
    fs::create_directory("folder.dat");

    // The empty name is refused as well. After each failure History stays current with its one
    // record.
    const std::vector<std::string> names = {"missing.dat", "notes.txt",  "other.db",
                                            "view.db",     "folder.dat", ""};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(db_.Open(name));
        // A failed open leaves the database in use as it was.
        EXPECT_EQ(db_.CurrentName(), "History");
        EXPECT_EQ(db_.RecordCount(), 1);
    }
    // Open does not create a missing file.
    EXPECT_FALSE(fs::exists("missing.dat"));
}

TEST_F(RecordDatabaseTest, OpenResolvesRelativeNamesAndRefusesTheSameFileTwice) {
    fs::create_directory("sub");
    History({"A", "B"}, "sub/History.dat");
    History({}, "History.dat");

    ASSERT_TRUE(db_.Open("sub/History.dat"));
    EXPECT_EQ(db_.CurrentName(), "History");
    EXPECT_EQ(db_.RecordCount(), 2);
    EXPECT_EQ(db_.Cursor(), 1);
    db_.GoTo(2);

    // Relative, dotted, roundabout and absolute spellings all name the file already open, and each
    // is refused. So is the bare name from inside sub.
    const std::vector<std::string> spellings = {"sub/History.dat", "./sub/History.dat",
                                                "sub/../sub/History.dat", cwd_.Path("sub/History.dat")};
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_FALSE(db_.Open(spelling));
    }
    fs::current_path("sub");
    EXPECT_FALSE(db_.Open("History.dat"));
    fs::current_path("..");
    // Refused opens did not move the cursor set by GoTo(2).
    EXPECT_EQ(db_.Cursor(), 2);

    // Same name, other folder: another file, so it opens.
    ASSERT_TRUE(db_.Open("History.dat"));
    EXPECT_EQ(db_.RecordCount(), 0);
}

TEST_F(RecordDatabaseTest, MakeCurrentSwitchesBetweenOpenDatabasesByName) {
    fs::create_directory("old");
    History({"A"});
    History({"B", "C"}, "old/Archive.db");
    ASSERT_TRUE(db_.Open("History.dat"));
    ASSERT_TRUE(db_.Open("old/Archive.db"));
    // A database is named by its file name without folder or extension, so old/Archive.db becomes
    // Archive.
    EXPECT_EQ(db_.CurrentName(), "Archive");
    EXPECT_EQ(SeenNumbers(), "B,C");

    EXPECT_TRUE(db_.MakeCurrent("History"));
    EXPECT_EQ(db_.CurrentName(), "History");
    EXPECT_EQ(SeenNumbers(), "A");

    // Only that bare name matches. The name with its extension, with its folder, an unknown name
    // or an empty one all fail and leave History current.
    for (const char* name : {"Missing", "Archive.db", "old/Archive", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(db_.MakeCurrent(name));
        EXPECT_EQ(db_.CurrentName(), "History");
    }
}

TEST_F(RecordDatabaseTest, GoToClampsToTheRecords) {
    EXPECT_EQ(db_.RecordCount(), 0);  // nothing open
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(db_.Open("History.dat"));

    struct Case {
        std::int64_t n;
        std::int64_t cursor;
    };
    // GoTo clamps to 1..RecordCount and still returns true: 4 becomes 3, 0 and negatives become 1,
    // and the int64 extremes clamp without overflow.
    const std::vector<Case> cases = {
        {2, 2},
        {3, 3},
        {4, 3},
        {0, 1},
        {-7, 1},
        {std::numeric_limits<std::int64_t>::max(), 3},
        {std::numeric_limits<std::int64_t>::min(), 1},
        {1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_TRUE(db_.GoTo(c.n));
        EXPECT_EQ(db_.Cursor(), c.cursor);
        // With records A, B and C, cursor n reads the letter 'A' + n - 1, so the clamped position
        // is the one that is read.
        EXPECT_EQ(db_.ReadText(kNumber), std::string(1, static_cast<char>('A' + c.cursor - 1)));
    }

    // Emptied by another program: nowhere to go but 1, and that position reads as empty.
    RunSql(path, "DELETE FROM records");
    EXPECT_TRUE(db_.GoTo(5));
    EXPECT_EQ(db_.Cursor(), 1);
    // A position with no record reads as a null Value, empty text and number 0, not as a fatal
    // stop.
    EXPECT_EQ(db_.Read(kNumber), Value());
    EXPECT_EQ(db_.ReadText(kNumber), "");
    EXPECT_EQ(db_.ReadNumber("id"), 0);
}

TEST_F(RecordDatabaseTest, ReadGivesTheValueWithItsTypeByNameOrPosition) {
    RunSql(cwd_.Path("typed.db"),
           "CREATE TABLE records(id NUMERIC, Name TEXT, qty INT, price DOUBLE, big BIGINT, note TEXT);"
           "INSERT INTO records VALUES(7, '张三', 12, 2.5, 9007199254740993, NULL);");
    ASSERT_TRUE(db_.Open("typed.db"));

    // Field names match in any case, and positions count from 1, so 2 is Name. Text comes back as
    // GBK.
    EXPECT_EQ(db_.Read("Name"), Value(Gbk("张三")));
    EXPECT_EQ(db_.Read("NAME"), Value(Gbk("张三")));
    EXPECT_EQ(db_.Read(2), Value(Gbk("张三")));
    EXPECT_EQ(db_.ReadText("name"), Gbk("张三"));
    EXPECT_EQ(db_.Read("id"), Value(std::int64_t{7}));
    EXPECT_EQ(db_.Read("QTY"), Value(std::int64_t{12}));
    EXPECT_EQ(db_.Read(4), Value(2.5));
    // Beyond a double's precision: the integer must not pass through one.
    EXPECT_EQ(db_.Read("big"), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(db_.ReadNumber("price"), 2.5);
    EXPECT_EQ(db_.Read("note"), Value());
    EXPECT_EQ(db_.ReadText("note"), "");
}

TEST_F(RecordDatabaseTest, ReadsThatCannotGoOnAreFatal) {
    RunSql(cwd_.Path("bad.db"),
           "CREATE TABLE records(id NUMERIC, name TEXT, code TEXT, qty INT);"
           "INSERT INTO records VALUES('n/a', X'00FF', 'ems', 5);");

    // A database that was never opened: every kind of read is fatal.
    RecordDatabase none;
    const std::vector<std::pair<const char*, std::function<void()>>> closed = {
        {"by name", [&] { none.Read("id"); }},
        {"by position", [&] { none.Read(1); }},
        {"text", [&] { none.ReadText("code"); }},
        {"number", [&] { none.ReadNumber(4); }},
    };
    for (const auto& [label, read] : closed) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(IsFatal(read));
    }

    ASSERT_TRUE(db_.Open("bad.db"));
    // On an open file, these are fatal too: unknown names, position 0 or past the fourth field,
    // and reading a kind the field does not hold (text from INT, a blob in TEXT, a number from
    // TEXT or words in NUMERIC).
    const std::vector<std::pair<const char*, std::function<void()>>> fatal = {
        {"unknown name", [&] { db_.Read("nosuch"); }},
        {"position 0", [&] { db_.Read(0); }},
        {"position past the last field", [&] { db_.Read(5); }},
        {"text of an unknown field", [&] { db_.ReadText("nosuch"); }},
        {"number of an unknown field", [&] { db_.ReadNumber(9); }},
        {"text of a numeric field", [&] { db_.ReadText("qty"); }},
        {"text field holding a blob", [&] { db_.ReadText("name"); }},
        {"number of a text field", [&] { db_.ReadNumber("code"); }},
        {"numeric field holding words", [&] { db_.ReadNumber("id"); }},
    };
    for (const auto& [label, read] : fatal) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(IsFatal(read));
    }
    // The same record is fine where the kinds fit.
    EXPECT_EQ(db_.ReadText("code"), "ems");
    EXPECT_EQ(db_.ReadNumber("QTY"), 5);
}

TEST_F(RecordDatabaseTest, AddConvertsNumbersToTheFieldsType) {
    const std::string path = cwd_.Path("typed.db");
    RunSql(path,
           "CREATE TABLE records(id NUMERIC, qty INT, small SMALLINT, tiny TINYINT, big BIGINT, ratio FLOAT,"
           " price DOUBLE);"
           "INSERT INTO records VALUES(1, 1, 1, 1, 1, 1, 1);");
    ASSERT_TRUE(db_.Open(path));

    struct Case {
        const char* field;
        Value written;
        Value read;
    };
    const std::vector<std::string> fields = {"id", "qty", "small", "tiny", "big", "ratio", "price"};
    const std::int64_t beyondDouble = 9007199254740993;
    // Integer fields truncate toward zero (3.9 → 3, -3.9 → -3) and keep all 64 bits. FLOAT keeps
    // single precision, so 0.1 reads back as 0.1f. NUMERIC keeps 2.5 but stores 4.0 as the integer
    // 4. A null written to INT reads as 0.
    const std::vector<Case> cases = {
        {"qty", 3.9, std::int64_t{3}},
        {"qty", -3.9, std::int64_t{-3}},
        {"small", std::int64_t{1234}, std::int64_t{1234}},
        {"tiny", 200.0, std::int64_t{200}},
        {"big", beyondDouble, beyondDouble},
        {"ratio", 0.1, static_cast<double>(0.1f)},
        {"price", 0.1, 0.1},
        {"price", std::int64_t{3}, 3.0},
        {"id", 2.5, 2.5},
        {"id", 4.0, std::int64_t{4}},
        {"id", beyondDouble, beyondDouble},
        {"qty", Value(), std::int64_t{0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << testing::PrintToString(c.written));
        // One value per field, all null except the case's own, placed at that field's index.
        std::vector<Value> values(fields.size());
        values[static_cast<std::size_t>(std::find(fields.begin(), fields.end(), c.field) - fields.begin())] =
            c.written;
        ASSERT_TRUE(db_.Add(values));
        EXPECT_EQ(db_.Read(c.field), c.read);
        // What the file holds, read afresh, is what the open database said.
        RecordDatabase fresh;
        ASSERT_TRUE(fresh.Open(path));
        // The record just added is the last one.
        fresh.GoTo(fresh.RecordCount());
        EXPECT_EQ(fresh.Read(c.field), c.read);
    }
}

TEST_F(RecordDatabaseTest, AddAppendsInFieldOrderAndRefusesKindsThatDontFit) {
    const std::string path = History({"A"});
    ASSERT_TRUE(db_.Open("History.dat"));

    // Seven values for six fields: the extra one is not stored, the rest fill the fields in order,
    // and the new record becomes current.
    EXPECT_TRUE(db_.Add(
        {std::int64_t{5}, Gbk("新件"), Gbk("顺丰"), Text("sf"), Text("SF1"), Gbk("今天"), Text("extra")}));
    EXPECT_EQ(db_.RecordCount(), 2);
    EXPECT_EQ(db_.Cursor(), 2);
    EXPECT_EQ(db_.Read("id"), Value(std::int64_t{5}));
    EXPECT_EQ(db_.ReadText("公司名称"), Gbk("顺丰"));
    // GBK text given to Add reads back through another connection as the same characters.
    EXPECT_EQ(QuerySql(path, "SELECT 备注名称 || 公司代码 || 快递单号 FROM records WHERE rowid = 2"),
              "新件sfSF1");

    // Omitted values, whether left out or empty, leave zero and empty text.
    EXPECT_TRUE(db_.Add({std::int64_t{6}, Value(), Gbk("圆通")}));
    EXPECT_TRUE(db_.Add({}));
    EXPECT_EQ(db_.Cursor(), 4);
    // quote() shows id 6 and empty strings both for the null remark and for the time that was left
    // out. An empty Add stores id 0 and empty text.
    EXPECT_EQ(
        QuerySql(path, "SELECT quote(id) || quote(备注名称) || quote(查询时间) FROM records WHERE rowid = 3"),
        "6''''");
    EXPECT_EQ(QuerySql(path, "SELECT quote(id) || quote(快递单号) FROM records WHERE rowid = 4"), "0''");

    // Text in the numeric id, an integer in a text field, a blob in a text field. Each is refused,
    // and the count, the cursor and the file all stay as they were.
    const std::vector<std::vector<Value>> refused = {
        {Gbk("1")},
        {std::int64_t{1}, std::int64_t{2}},
        {std::int64_t{1}, Gbk("a"), Gbk("b"), Gbk("c"), Blob{}},
    };
    for (const auto& values : refused) {
        SCOPED_TRACE(values.size());
        EXPECT_FALSE(db_.Add(values));
    }
    EXPECT_EQ(db_.RecordCount(), 4);
    EXPECT_EQ(db_.Cursor(), 4);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM records"), "4");
}

TEST_F(RecordDatabaseTest, FindSearchesFromTheCursorOnward) {
    History({"A", "B", "A", "C"});
    ASSERT_TRUE(db_.Open("History.dat"));
    const auto isA = [&] { return db_.ReadText(kNumber) == "A"; };

    db_.GoTo(2);
    EXPECT_TRUE(db_.Find(isA));
    EXPECT_EQ(db_.Cursor(), 3);
    EXPECT_TRUE(db_.Find(isA));  // the cursor record itself is tested first
    EXPECT_EQ(db_.Cursor(), 3);
    db_.GoTo(4);
    EXPECT_FALSE(db_.Find(isA));  // record 1 is behind the cursor
    EXPECT_EQ(db_.Cursor(), 4);

    // Inside the predicate reads give the record under test, outside it the cursor record.
    db_.GoTo(1);
    std::string tested;
    EXPECT_FALSE(db_.Find([&] {
        tested += db_.ReadText(5);
        return false;
    }));
    // The predicate saw every record from the cursor on, in order, and after a miss the cursor is
    // back at 1.
    EXPECT_EQ(tested, "ABAC");
    EXPECT_EQ(db_.Cursor(), 1);
    EXPECT_EQ(db_.ReadText(kNumber), "A");

    // Nor does a predicate that dies half-way leave reads pointing at its record.
    EXPECT_TRUE(IsFatal([&] {
        db_.Find([&] {
            if (db_.ReadText(kNumber) == "C") db_.Read("nosuch");
            return false;
        });
    }));
    EXPECT_EQ(db_.ReadText(kNumber), "A");

    RecordDatabase none;
    // On a database that was never opened, Find is false rather than fatal, even with a predicate
    // that always matches.
    EXPECT_FALSE(none.Find([] { return true; }));
}

TEST_F(RecordDatabaseTest, DeleteRemovesExactlyTheRecordItIsToldOfOrNothing) {
    const std::string path = History({"A", "B", "A", "C", "B"});
    ASSERT_TRUE(db_.Open("History.dat"));
    // Keys are taken before the delete, so they still name the same records after the positions
    // shift.
    const std::int64_t firstB = db_.KeyOf(2), c = db_.KeyOf(4), lastB = db_.KeyOf(5);
    db_.GoTo(4);

    // The same number twice: only the record named by its key goes; the rest keep their order.
    EXPECT_TRUE(db_.Delete(firstB, kNumber, Text("B")));
    EXPECT_EQ(db_.Cursor(), 1);
    EXPECT_EQ(SeenNumbers(), "A,A,C,B");
    EXPECT_EQ(FileNumbers(path), "A,A,C,B");
    EXPECT_EQ(db_.KeyOf(4), lastB);  // keys stay with their records

    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::int64_t key;
        Text expected;
    };
    // Each refusal is checked against the file as it is just before the call. Refusals leave the
    // file untouched and give the same error text.
    const std::vector<Case> refused = {
        {"already gone", [] {}, firstB, "B"},
        {"changed by another program",
         [&] { RunSql(path, "UPDATE records SET 快递单号 = 'X' WHERE 快递单号 = 'C'"); }, c, "C"},
        {"deleted by another program", [&] { RunSql(path, "DELETE FROM records WHERE 快递单号 = 'B'"); },
         lastB, "B"},
        {"no such key", [] {}, 12345, "A"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        r.meanwhile();
        const std::string before = FileNumbers(path);
        EXPECT_FALSE(db_.Delete(r.key, kNumber, r.expected));
        EXPECT_EQ(FileNumbers(path), before);
        EXPECT_NE(db_.LastError().find("gone or has changed"), std::string::npos) << db_.LastError();
    }
    // A, A, X: only the other program's update and delete account for the change.
    EXPECT_EQ(SeenNumbers(), "A,A,X");

    db_.GoTo(2);
    // Clear empties the file and sets the cursor to 1. A record added afterwards is record 1.
    EXPECT_TRUE(db_.Clear());
    EXPECT_EQ(db_.RecordCount(), 0);
    EXPECT_EQ(db_.Cursor(), 1);
    EXPECT_EQ(QuerySql(path, "SELECT count(*) FROM records"), "0");
    EXPECT_TRUE(db_.Add({std::int64_t{1}}));
    EXPECT_EQ(db_.Cursor(), 1);
}

TEST_F(RecordDatabaseTest, NumberingReachesWhatOtherProgramsCommitted) {
    const std::string path = History({"A"});
    ASSERT_TRUE(db_.Open("History.dat"));
    EXPECT_EQ(db_.RecordCount(), 1);
    // Inserted by another connection after Open. Numbering covers it and replaces both zero ids
    // with 1 and 2 in rowid order.
    RunSql(path, InsertSql("B"));
    EXPECT_TRUE(db_.NumberRecords("id"));
    EXPECT_EQ(QuerySql(path, "SELECT group_concat(id) FROM (SELECT id FROM records ORDER BY rowid)"), "1,2");
    EXPECT_EQ(SeenNumbers(), "A,B");
}

TEST_F(RecordDatabaseTest, ADeleteTheFileRefusesRemovesNothing) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(db_.Open("History.dat"));
    // A trigger stands in for a file that refuses the change, as a full disk would.
    RunSql(path,
           "CREATE TRIGGER keep_b BEFORE DELETE ON records WHEN old.快递单号 = 'B'"
           " BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    // The trigger aborts only B's delete. SQLite's message reaches LastError, and both the file
    // and the database's own view keep all three records.
    EXPECT_FALSE(db_.Delete(db_.KeyOf(2), kNumber, Text("B")));
    EXPECT_NE(db_.LastError().find("kept"), std::string::npos) << db_.LastError();
    EXPECT_EQ(FileNumbers(path), "A,B,C");
    EXPECT_EQ(SeenNumbers(), "A,B,C");
}

TEST_F(RecordDatabaseTest, SeesRecordsOtherProgramsInsert) {
    const std::string path = History({});
    ASSERT_TRUE(db_.Open("History.dat"));
    EXPECT_EQ(db_.RecordCount(), 0);

    RunSql(path, "INSERT INTO records VALUES(0,'备注','EMS快递','ems','1234567','2013年6月9日')");
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(db_.Read("id"), Value(std::int64_t{0}));
    EXPECT_EQ(db_.ReadText("备注名称"), Gbk("备注"));
    EXPECT_EQ(db_.ReadText("公司名称"), Gbk("EMS快递"));
    EXPECT_EQ(db_.ReadText("公司代码"), "ems");
    EXPECT_EQ(db_.ReadText(kNumber), "1234567");
    EXPECT_EQ(db_.ReadText("查询时间"), Gbk("2013年6月9日"));

    // Going straight to a record added meanwhile, without asking for the count first.
    RunSql(path, InsertSql("B") + InsertSql("C"));
    // GoTo reaches record 3 although the last count seen was 1, so it is not clamped to a stale
    // count.
    EXPECT_TRUE(db_.GoTo(3));
    EXPECT_EQ(db_.Cursor(), 3);
    EXPECT_EQ(db_.ReadText(kNumber), "C");
}

TEST_F(RecordDatabaseTest, ReReadsWhatOtherProgramsChange) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(db_.Open("History.dat"));
    db_.GoTo(2);
    EXPECT_EQ(db_.ReadText("备注名称"), Gbk("备注"));

    RunSql(path, "UPDATE records SET 备注名称 = '又改' WHERE rowid = 2");
    EXPECT_EQ(db_.ReadText("备注名称"), Gbk("又改"));

    RunSql(path, "DELETE FROM records WHERE rowid <> 3");
    // The cursor had been at 2, yet the one record left, C, is what reads.
    EXPECT_EQ(db_.ReadText(kNumber), "C");
    EXPECT_EQ(db_.RecordCount(), 1);
}

TEST_F(RecordDatabaseTest, HoldsNoLockBetweenCalls) {
    // More records than one read of the file fetches.
    const std::string path = History({});
    RunSql(path,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
           " INSERT INTO records SELECT 0, '备注', 'EMS快递', 'ems', i, '2013年6月9日' FROM n");
    ASSERT_TRUE(db_.Open("History.dat"));

    // RunSql waits for no lock: a lock still held makes its INSERT fail outright.
    const std::int64_t count = db_.RecordCount();
    // Every field of every record is read, and then another connection writes. The same is done
    // after Find and Delete, and after NumberRecords and Add, so each kind of call is shown to
    // hold no lock.
    for (std::int64_t n = 1; n <= count; ++n) {
        db_.GoTo(n);
        for (int field = 1; field <= 6; ++field) db_.Read(field);
    }
    RunSql(path, InsertSql("after walk"));

    db_.GoTo(1);
    EXPECT_FALSE(db_.Find([&] { return db_.ReadText(kNumber) == "nowhere"; }));
    // Numbers run 1 to 600 in rowid order, so record 7 holds "7".
    EXPECT_TRUE(db_.Delete(db_.KeyOf(7), kNumber, Text("7")));
    RunSql(path, InsertSql("after delete"));

    EXPECT_TRUE(db_.NumberRecords("id"));
    EXPECT_TRUE(db_.Add({std::int64_t{2}}));
    RunSql(path, InsertSql("after writes"));

    // 600 + after walk - the deleted 7 + after delete + the Add + after writes = 603.
    EXPECT_EQ(db_.RecordCount(), 603);
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST_F(RecordDatabaseTest, ReadOnlyFileRefusesChangesAndKeepsItsView) {
    const std::string path = History({"A", "B"});
    bool opened = false;
    ASSERT_TRUE(test::OpenedReadOnly(cwd_.Path("History.dat"), [&] { opened = db_.Open("History.dat"); }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(db_.RecordCount(), 2);
    db_.GoTo(2);

    // Every call that writes returns false, and the cursor and both views stay as they were.
    EXPECT_FALSE(db_.NumberRecords("id"));
    EXPECT_FALSE(db_.Add({std::int64_t{3}}));
    EXPECT_NE(db_.LastError().find("readonly"), std::string::npos) << db_.LastError();
    EXPECT_EQ(db_.Cursor(), 2);
    EXPECT_FALSE(db_.Delete(db_.KeyOf(1), kNumber, Text("A")));
    EXPECT_FALSE(db_.Clear());

    EXPECT_EQ(SeenNumbers(), "A,B");
    EXPECT_EQ(FileNumbers(path), "A,B");
    EXPECT_EQ(QuerySql(path, "SELECT group_concat(备注名称) FROM records"), "备注,备注");
}

TEST_F(RecordDatabaseTest, CreateFileMakesAnEmptyTableAndNeverReplacesAFile) {
    ASSERT_TRUE(RecordDatabase::CreateFile(cwd_.Path("new.dat"), HistoryFields()));
    // The table holds HistoryFields' six names with their declared types, in order.
    EXPECT_EQ(QuerySql(cwd_.Path("new.dat"),
                       "SELECT group_concat(name || ' ' || type) FROM pragma_table_info('records')"),
              "id NUMERIC,备注名称 TEXT,公司名称 TEXT,公司代码 TEXT,快递单号 TEXT,查询时间 TEXT");
    ASSERT_TRUE(db_.Open("new.dat"));
    EXPECT_EQ(db_.RecordCount(), 0);

    const std::string kept = History({"A"});
    // An existing database, or any other file, is left as it was rather than replaced.
    EXPECT_FALSE(RecordDatabase::CreateFile(kept, HistoryFields()));
    EXPECT_EQ(FileNumbers(kept), "A");
    std::ofstream("notes.txt") << "keep me";
    EXPECT_FALSE(RecordDatabase::CreateFile(cwd_.Path("notes.txt"), HistoryFields()));
    std::ifstream notes("notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "keep me");
}

}  // namespace
}  // namespace yjx

namespace yjx {
namespace {

// Renumbering reads only the records added since the last one when nothing else changed, so every
// other kind of change must still be caught.
TEST_F(RecordDatabaseTest, NumberRecordsCatchesEveryKindOfChangeSinceTheLastNumbering) {
    const std::string path = History({"A", "B", "C"});
    ASSERT_TRUE(db_.Open(path));
    const auto ids = [&] {
        return QuerySql(path, "SELECT group_concat(id) FROM (SELECT id FROM records ORDER BY rowid)");
    };
    ASSERT_TRUE(db_.NumberRecords("id"));
    EXPECT_EQ(ids(), "1,2,3");
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string expected;
    };
    // Each change comes after the last numbering. Our add gets 4, an update that set record 1's id
    // to 50 is put back to 1, another program's insert gets 5, a delete closes the gap, and a
    // clear followed by an add starts again at 1.
    const std::vector<Case> cases = {
        {"our own add",
         [&] {
             // The id is left null so that the numbering must fill it in.
             db_.Add({Value{}, Text("r"), Text("c"), Text("x"), Text("D")});
         },
         "1,2,3,4"},
        {"another program's update", [&] { RunSql(path, "UPDATE records SET id = 50 WHERE rowid = 1"); },
         "1,2,3,4"},
        {"another program's insert", [&] { RunSql(path, InsertSql("E")); }, "1,2,3,4,5"},
        {"a delete", [&] { db_.Delete(db_.KeyOf(2), kNumber, Text("B")); }, "1,2,3,4"},
        {"a clear and an add",
         [&] {
             // The comma operator runs Clear first and then Add; both results are ignored.
             db_.Clear(), db_.Add({Value{}, Text("r"), Text("c"), Text("x"), Text("F")});
         },
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(db_.NumberRecords("id"));
        EXPECT_EQ(ids(), c.expected);
    }
    EXPECT_FALSE(db_.NumberRecords(kNumber));  // not a numeric field
}

}  // namespace
}  // namespace yjx

namespace yjx {
namespace {

TEST_F(RecordDatabaseTest, HoldsFindsExactlyTheTextWithOrWithoutAnIndex) {
    const std::string path = History({"A", "b", "B ", "中文"});
    ASSERT_TRUE(db_.Open("History.dat"));
    struct Case {
        Text value;
        bool held;
    };
    // Holds matches the whole text exactly: case counts, a trailing blank counts, "中" does not
    // match "中文", and the empty text matches nothing.
    const std::vector<Case> cases = {{"A", true},  {"a", false}, {"b", true},         {"B", false},
                                     {"B ", true}, {"", false},  {Gbk("中文"), true}, {Gbk("中"), false}};
    // The same cases run first by walking the records and then with an index, and the index must
    // not change any answer.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        if (indexed) {
            ASSERT_TRUE(db_.AddIndex(kNumber));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(GbkToUtf8(c.value));
            EXPECT_EQ(db_.Holds(kNumber, c.value), c.held);
        }
    }
    // The index is the file's own: other programs keep reading and changing it as before.
    EXPECT_EQ(
        QuerySql(path, "SELECT count(*) FROM sqlite_schema WHERE tbl_name = 'records' AND type = 'index'"),
        "1");
    // A record inserted by another connection after the index exists is found at once.
    RunSql(path, InsertSql("C"));
    EXPECT_TRUE(db_.Holds(kNumber, Text("C")));
    EXPECT_TRUE(db_.AddIndex(kNumber));  // once is enough
    EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST_F(RecordDatabaseTest, ClearLeavesNoDeletedTextReadableInTheFile) {
    const std::string path = History({});
    RunSql(path,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
           " INSERT INTO records SELECT i, '备注', 'EMS快递', 'ems', 'SECRET-NUMBER-' || i, 't' FROM n");
    ASSERT_TRUE(db_.Open("History.dat"));
    ASSERT_EQ(db_.RecordCount(), 3000);
    EXPECT_TRUE(db_.Clear());
    // The raw file holds no copy of the cleared numbers, and it still passes the integrity check.
    EXPECT_EQ(test::FileBytes(path).find("SECRET-NUMBER"), std::string::npos);
    EXPECT_EQ(IntegrityCheck(path), "ok");
    EXPECT_TRUE(db_.Add({Value{}, Text("r"), Text("c"), Text("x"), Text("D")}));
    EXPECT_EQ(FileNumbers(path), "D");
}

}  // namespace
}  // namespace yjx

namespace yjx {
namespace {

// Start-up takes a numbered file at its word, read from a mark beside the records, only while no
// program has written to the file since that numbering.
class NumberingMarkTest : public RecordDatabaseTest {
protected:
    // Numbers N1..Nrecords, then deletes rowids 5, 6 and 700 to leave gaps, so Numbered(3000)
    // holds 2997 records. The numbering is done by a separate RecordDatabase that closes on
    // return.
    std::string Numbered(int records) {
        const std::string path = History({});
        RunSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(records) +
                         ") INSERT INTO records SELECT 0, '备注', 'EMS快递', 'ems', 'N' || i, 't' FROM n;"
                         "DELETE FROM records WHERE rowid IN (5, 6, 700)");
        RecordDatabase db;
        EXPECT_TRUE(db.Open(path));
        EXPECT_TRUE(db.NumberRecords("id"));
        return path;
    }

    // Overwrites a page of records in the middle, as a disk would, without touching the header.
    static void SpoilAPageOfRecords(const std::string& path) {
        // in | out opens the file without truncating it, so only this block changes and the header
        // stays intact.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 20);
        const std::string garbage(4096, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }

    static std::string Ids(const std::string& path) {
        // The first eight ids in rowid order.
        return QuerySql(path, "SELECT group_concat(id) FROM (SELECT id FROM records ORDER BY rowid LIMIT 8)");
    }
};

TEST_F(NumberingMarkTest, AnUnchangedFileIsNotReadAgain) {
    const std::string path = Numbered(3000);
    SpoilAPageOfRecords(path);
    // Were the records read, the spoilt page would fail the numbering.
    ASSERT_TRUE(db_.Open(path));
    EXPECT_TRUE(db_.NumberRecords("id"));
    // 3000 inserted minus the 3 deleted.
    EXPECT_EQ(db_.RecordCount(), 2997);
    db_.GoTo(1);
    EXPECT_EQ(db_.ReadText(kNumber), "N1");
    db_.GoTo(2997);
    EXPECT_EQ(db_.ReadText(kNumber), "N3000");
    db_.GoTo(5);
    // Record 5 is N7 because rowids 5 and 6 were deleted.
    EXPECT_EQ(db_.ReadText(kNumber), "N7");  // the gaps in the record order are kept
}

TEST_F(NumberingMarkTest, AnyOtherProgramsWriteMakesTheNextStartReadEverything) {
    struct Case {
        const char* name;
        const char* change;
        std::int64_t count;
        const char* ids;  // the first eight, after the numbering at the next start
    };
    // Counts start from 997: one added gives 998, one deleted gives 996. Even the WAL switch,
    // which writes no record, forces the next start to renumber, so max(id) equals count(*).
    const std::vector<Case> cases = {
        {"a row added", "INSERT INTO records VALUES(0, 'r', 'c', 'x', 'ADDED', 't')", 998, "1,2,3,4,5,6,7,8"},
        {"a row deleted", "DELETE FROM records WHERE rowid = 2", 996, "1,2,3,4,5,6,7,8"},
        {"ids changed", "UPDATE records SET id = 99 WHERE rowid < 4", 997, "1,2,3,4,5,6,7,8"},
        {"a field written", "UPDATE records SET 备注名称 = '改' WHERE rowid = 1", 997, "1,2,3,4,5,6,7,8"},
        {"switched to WAL", "PRAGMA journal_mode = WAL", 997, "1,2,3,4,5,6,7,8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed so that each case starts from a fresh Numbered(1000).
        std::filesystem::remove(cwd_.Path("History.dat"));
        const std::string path = Numbered(1000);
        RunSql(path, c.change);
        RecordDatabase db;
        ASSERT_TRUE(db.Open(path));
        EXPECT_TRUE(db.NumberRecords("id"));
        EXPECT_EQ(db.RecordCount(), c.count);
        EXPECT_EQ(Ids(path), c.ids);
        EXPECT_EQ(QuerySql(path, "SELECT max(id) = count(*) FROM records"), "1");
    }
}

TEST_F(NumberingMarkTest, ADeleteRenumbersTheRecordsBehindItInTheSameCommit) {
    const std::string path = Numbered(1000);
    ASSERT_TRUE(db_.Open(path));
    ASSERT_TRUE(db_.NumberRecords("id"));
    // Deleting N2 renumbers every later record in the same commit, so another reader sees 1 to 996
    // with no gap.
    ASSERT_TRUE(db_.Delete(db_.KeyOf(2), kNumber, Text("N2")));
    // Seen from another program before any renumbering of ours: no gap, not even for a moment.
    EXPECT_EQ(Ids(path), "1,2,3,4,5,6,7,8");
    EXPECT_EQ(QuerySql(path, "SELECT max(id) = count(*) AND count(*) = 996 FROM records"), "1");

    // After another program's write the numbers behind are not trusted, and are set right afterwards.
    RunSql(path, "UPDATE records SET id = 50 WHERE rowid = 4");
    ASSERT_TRUE(db_.Delete(db_.KeyOf(1), kNumber, Text("N1")));
    EXPECT_TRUE(db_.NumberRecords("id"));
    EXPECT_EQ(Ids(path), "1,2,3,4,5,6,7,8");
    EXPECT_EQ(QuerySql(path, "SELECT max(id) = count(*) AND count(*) = 995 FROM records"), "1");
}

TEST_F(NumberingMarkTest, AnIndexBuiltInTheBackgroundKeepsTheMarkTrue) {
    const std::string path = Numbered(3000);
    ASSERT_TRUE(db_.Open(path));
    ASSERT_TRUE(db_.NumberRecords("id"));
    // The index is built in the background and FinishIndexing waits for it. A second request
    // returns false because the index now exists.
    ASSERT_TRUE(db_.AddIndexInBackground(kNumber));
    db_.FinishIndexing();
    EXPECT_FALSE(db_.AddIndexInBackground(kNumber));  // there now
    EXPECT_EQ(
        QuerySql(path, "SELECT count(*) FROM sqlite_schema WHERE tbl_name = 'records' AND type = 'index'"),
        "1");
    SpoilAPageOfRecords(path);
    // Neither this connection, which saw the other one commit, nor the next start reads the records.
    EXPECT_EQ(db_.RecordCount(), 2997);
    EXPECT_FALSE(db_.TakeReadFailure());
    db_.GoTo(2997);
    EXPECT_EQ(db_.ReadText(kNumber), "N3000");
    EXPECT_TRUE(db_.Holds(kNumber, Text("N2999")));
    RecordDatabase next;
    ASSERT_TRUE(next.Open(path));
    EXPECT_TRUE(next.NumberRecords("id"));
    EXPECT_EQ(next.RecordCount(), 2997);
}

TEST_F(NumberingMarkTest, OurOwnChangesKeepTheMarkTrue) {
    const std::string path = Numbered(3000);
    {
        RecordDatabase db;
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(db.NumberRecords("id"));
        ASSERT_TRUE(db.Add({Value{}, Text("r"), Text("c"), Text("x"), Text("LAST")}));
        ASSERT_TRUE(db.Delete(db.KeyOf(1), kNumber, Text("N1")));
        ASSERT_TRUE(db.NumberRecords("id"));
    }
    SpoilAPageOfRecords(path);
    ASSERT_TRUE(db_.Open(path));
    EXPECT_TRUE(db_.NumberRecords("id"));  // taken at its word: the spoilt page is not read
    // 2997 + LAST - N1 = 2997, and LAST is the last record.
    EXPECT_EQ(db_.RecordCount(), 2997);
    db_.GoTo(2997);
    EXPECT_EQ(db_.ReadText(kNumber), "LAST");
}

}  // namespace
}  // namespace yjx
