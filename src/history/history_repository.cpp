#include "history/history_repository.h"

#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/store/sqlite.h"

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#endif

Q_LOGGING_CATEGORY(lcHistory, "youjixing.history")

namespace yjx {
namespace {

// How long a user's action waits for another program that holds the file's lock.
constexpr int kActionWaitMs = 1000;
// The text columns, in the order Read selects them and HistoryRecord holds them.
constexpr const char* kTextColumns[] = {"备注名称", "公司名称", "公司代码", "快递单号", "查询时间"};
constexpr char kNumberColumn[] = "\"快递单号\"";

QByteArray Quoted(const char* name) {
    return '"' + QByteArray(name) + '"';
}

QByteArray AsciiUpper(QByteArray text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Field names match without regard to ASCII case, as SQLite matches them.
bool SameName(const QByteArray& a, const char* b) {
    return AsciiUpper(a) == AsciiUpper(QByteArray(b));
}

// Declared types as the history has always read them: text when the type names characters, a number
// when it names one of the number types and no characters.
bool NamesText(const QByteArray& upper) {
    return upper.contains("CHAR") || upper.contains("CLOB") || upper.contains("TEXT");
}

bool NamesNumber(const QByteArray& upper) {
    if (NamesText(upper)) return false;
    for (const char* part : {"INT", "BYTE", "FLOAT", "REAL", "DOUB", "NUMERIC", "DECIMAL", "NUMBER"}) {
        if (upper.contains(part)) return true;
    }
    return false;
}

// Whether a stored id equals n as SQL's IS compares them: a number of the same value.
bool Holds(const sql::Statement& row, int column, qint64 n) {
    switch (row.TypeAt(column)) {
        case sql::Type::Integer:
            return row.Int64(column) == n;
        case sql::Type::Float:
            return row.Double(column) == static_cast<double>(n);
        default:
            return false;
    }
}

}  // namespace

struct HistoryRepository::State {
    sql::Database db;
    QByteArray rowid;  // the name that reaches the row key in this table

    HistoryError Fail(const QString& why, HistoryError::Kind kind = HistoryError::Kind::Failed) {
        qCWarning(lcHistory).noquote() << why;
        return {kind, why, {}};
    }
    // Called before anything else talks to the connection: that would replace SQLite's message.
    HistoryError Refused(const char* doing) {
        return Fail(QStringLiteral("%1: %2").arg(QLatin1String(doing), db.LastError()),
                    db.Locked() ? HistoryError::Kind::Locked : HistoryError::Kind::Failed);
    }
    std::optional<HistoryError> NotOpen() {
        if (db.IsOpen()) return std::nullopt;
        return Fail(QStringLiteral("no history file is open"));
    }
    void Wait(LockWait wait) { db.SetBusyTimeout(wait == LockWait::None ? 0 : kActionWaitMs); }

    std::optional<HistoryError> CheckTable();
    bool NumberAll();
    HistoryResult<QList<qint64>> Number();
};

std::optional<HistoryError> HistoryRepository::State::CheckTable() {
    {
        // Reading the schema is also what proves the file is a database at all.
        sql::Statement table(db,
                             "SELECT type, wr FROM pragma_table_list "
                             "WHERE schema = 'main' AND name = 'records' COLLATE NOCASE");
        const auto found = table.Step();
        if (found == sql::Statement::Failed) return Refused("reading the file's tables");
        if (found == sql::Statement::Done) return Fail(QStringLiteral("the file has no table named records"));
        if (table.Text(0) != QLatin1String("table")) return Fail(QStringLiteral("records is not a table"));
        // Such a table has no record order to keep.
        if (table.Int64(1) != 0) return Fail(QStringLiteral("records is a table WITHOUT ROWID"));
    }
    struct Column {
        QByteArray name;
        QByteArray type;  // declared, in upper case
        bool key;
    };
    std::vector<Column> columns;
    int keys = 0;
    {
        sql::Statement info(db, "PRAGMA main.table_info(records)");
        sql::Statement::Result step;
        while ((step = info.Step()) == sql::Statement::Row) {
            columns.push_back({info.TextBytes(1), AsciiUpper(info.TextBytes(2)), info.Int64(5) > 0});
            keys += columns.back().key ? 1 : 0;
        }
        if (step == sql::Statement::Failed) return Refused("reading the columns of records");
    }
    const auto find = [&](const char* name) -> const Column* {
        for (const Column& c : columns) {
            if (SameName(c.name, name)) return &c;
        }
        return nullptr;
    };
    const Column* id = find("id");
    if (!id || !NamesNumber(id->type))
        return Fail(QStringLiteral("records has no field id declared as a number"));
    // The one primary key column declared exactly INTEGER is the rowid under another name: numbering
    // the records would move them.
    if (id->key && keys == 1 && id->type == "INTEGER")
        return Fail(QStringLiteral("the field id of records is its row key"));
    for (const char* name : kTextColumns) {
        const Column* text = find(name);
        if (!text || !NamesText(text->type))
            return Fail(
                QStringLiteral("records has no field %1 declared as text").arg(QString::fromUtf8(name)));
    }
    // A column of the file's own may take one of the row key's names.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (!find(name)) {
            rowid = name;
            return std::nullopt;
        }
    }
    return Fail(QStringLiteral("records has columns named rowid, _rowid_ and oid"));
}

// The one renumbering: n into `id` of record n wherever it differs, in one statement.
bool HistoryRepository::State::NumberAll() {
    sql::Statement update(db, "UPDATE records SET \"id\" = n.pos FROM (SELECT " + rowid +
                                  " AS r, row_number() OVER (ORDER BY " + rowid +
                                  ") AS pos FROM records) AS n WHERE records." + rowid +
                                  " = n.r AND records.\"id\" IS NOT n.pos");
    return update.Step() == sql::Statement::Done;
}

HistoryResult<QList<qint64>> HistoryRepository::State::Number() {
    Wait(LockWait::Action);
    // The read lock held from the scan to the write keeps what the scan saw true until the write: no
    // other program can commit meanwhile. One that is writing makes the write fail at once (waiting
    // would be a deadlock), and the numbering is left to the next time.
    sql::Transaction transaction(db);
    if (!transaction.Began()) return Refused("renumbering the records");
    QList<qint64> keys;
    bool numbered = true;
    {
        sql::Statement scan(db, "SELECT " + rowid + ", \"id\" FROM records ORDER BY " + rowid);
        sql::Statement::Result step;
        while ((step = scan.Step()) == sql::Statement::Row) {
            const qint64 key = scan.Int64(0);
            // A broken tree that SQLite walks without complaint, where no record could be found again.
            if (!keys.isEmpty() && key <= keys.last())
                return Fail(QStringLiteral("reading the records: they are out of order"));
            keys.append(key);
            numbered = numbered && Holds(scan, 1, keys.size());
        }
        if (step == sql::Statement::Failed) return Refused("reading the records");
    }
    if (!numbered && !(NumberAll() && transaction.Commit())) {
        // Records that read but cannot be written (a read-only file, another program writing) are
        // listed as they are; a file that fails the write as damaged is refused like one that reads so.
        const HistoryError error = Refused("renumbering the records");
        if (db.Damaged()) return error;
    }
    return keys;
}

HistoryRepository::HistoryRepository() : state_(std::make_unique<State>()) {}
HistoryRepository::~HistoryRepository() = default;

bool HistoryRepository::Create(const QString& path) {
    const QFileInfo file(path);
    if (file.exists() || file.isSymLink()) {
        qCWarning(lcHistory).noquote() << "creating" << path << "refused: there is a file already";
        return false;
    }
    // Made beside and moved into place without replacing anything: an existing History.dat is never lost.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    bool ok = false;
    {
        sql::Database db;
        ok = db.Open(temp, true) && db.Exec(
                                        "CREATE TABLE records(\"id\" NUMERIC, \"备注名称\" TEXT, "
                                        "\"公司名称\" TEXT, \"公司代码\" TEXT, "
                                        "\"快递单号\" TEXT, \"查询时间\" TEXT)");
        if (!ok) qCWarning(lcHistory).noquote() << "creating" << path << "failed:" << db.LastError();
    }
#ifdef _WIN32
    ok = ok && QFile::copy(temp, path);
#else
    // A folder that takes no hard links (a FAT stick) gets a copy, which also never replaces a file.
    ok = ok && (::link(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0 ||
                (errno != EEXIST && QFile::copy(temp, path)));
#endif
    QFile::remove(temp);
    return ok;
}

HistoryResult<QList<qint64>> HistoryRepository::Open(const QString& path) {
    State& s = *state_;
    s.db.Close();
    const QFileInfo file(path);
    if (!file.exists()) return s.Fail(QStringLiteral("opening %1: no such file").arg(path));
    if (!file.isFile()) return s.Fail(QStringLiteral("opening %1: not a file").arg(path));
    // An absolute name: SQLite would take one beginning "file:" for a URI.
    if (!s.db.Open(file.absoluteFilePath())) return s.Refused("opening the history file");
    // Settings of this connection, none of them written to the file. Deleted records leave no text
    // behind; a commit is on the disk when it returns; no read is memory-mapped, because a file cut
    // short by another program would end the process at the next read.
    s.db.Exec("PRAGMA secure_delete = ON");
    s.db.Exec("PRAGMA synchronous = FULL");
    s.db.Exec("PRAGMA mmap_size = 0");
    // A lock met here is waited out as an action's. A file whose records cannot all be read is
    // refused like one that is no history at all: what was saved into it could never be shown again.
    s.Wait(LockWait::Action);
    if (const auto refused = s.CheckTable()) {
        s.db.Close();
        return *refused;
    }
    HistoryResult<QList<qint64>> keys = s.Number();
    if (!keys) s.db.Close();
    return keys;
}

bool HistoryRepository::IsOpen() const {
    return state_->db.IsOpen();
}

HistoryResult<QList<qint64>> HistoryRepository::Renumber() {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    return s.Number();
}

HistoryResult<HistoryRecord> HistoryRepository::Read(qint64 key, LockWait wait, int shownCharacters) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(wait);
    const bool shown = shownCharacters >= 0;
    // typeof() is answered from the record's header, without reading the value.
    QByteArray sql = "SELECT ";
    for (const char* name : kTextColumns) {
        sql += "typeof(" + Quoted(name) + "), " +
               (shown ? "substr(" + Quoted(name) + ", 1, ?2)" : Quoted(name)) + ", ";
    }
    // The number's bytes in the file's own encoding, which no conversion to text and back keeps
    // for every stored text (an unpaired surrogate in a UTF-16 file).
    sql += shown ? QByteArray("NULL") : "CAST(" + QByteArray(kNumberColumn) + " AS BLOB)";
    sql += " FROM records WHERE " + s.rowid + " = ?1";
    sql::Statement select(s.db, sql);
    select.BindInt64(1, key);
    if (shown) select.BindInt64(2, qint64{shownCharacters} + 1);
    const auto step = select.Step();
    if (step == sql::Statement::Failed) {
        // A repaint or a screen reader meeting another program's lock asks again soon: a line
        // for each would fill the log while the lock is held.
        if (wait == LockWait::None && s.db.Locked())
            return HistoryError{HistoryError::Kind::Locked, s.db.LastError(), {}};
        return s.Refused("reading a record");
    }
    if (step == sql::Statement::Done)
        return HistoryError{
            HistoryError::Kind::Gone, QStringLiteral("no record has the key %1").arg(key), {}};
    constexpr int kTexts = static_cast<int>(std::size(kTextColumns));
    QString texts[kTexts];
    for (int i = 0; i < kTexts; ++i) {
        const QString type = select.Text(2 * i);
        if (type != QLatin1String("text") && type != QLatin1String("null")) {
            HistoryError error =
                s.Fail(QStringLiteral("reading the record with the key %1: its field %2 holds %3, not text")
                           .arg(key)
                           .arg(QString::fromUtf8(kTextColumns[i]), type),
                       HistoryError::Kind::WrongType);
            error.field = QString::fromUtf8(kTextColumns[i]);
            return error;
        }
        texts[i] = select.Text(2 * i + 1);
    }
    return HistoryRecord{key, texts[0], texts[1], texts[2], texts[3], texts[4], select.Blob(2 * kTexts)};
}

HistoryResult<bool> HistoryRepository::Contains(const QString& number) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    sql::Statement find(
        s.db, "SELECT 1 FROM records WHERE " + QByteArray(kNumberColumn) + " = ?1 COLLATE BINARY LIMIT 1");
    find.BindText(1, number);
    const auto step = find.Step();
    if (step == sql::Statement::Failed) return s.Refused("looking for a number");
    return step == sql::Statement::Row;
}

HistoryResult<AddedRecord> HistoryRepository::Add(const HistoryRecord& record) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    {
        // By name: the file's columns may stand in any order, with others of its own among them. The
        // new record is numbered as the last in the same statement, so the list's renumbering after
        // a save has nothing to write.
        sql::Statement insert(
            s.db,
            "INSERT INTO records(\"id\", \"备注名称\", \"公司名称\", \"公司代码\", \"快递单号\", "
            "\"查询时间\") SELECT count(*) + 1, ?1, ?2, ?3, ?4, ?5 FROM records");
        int index = 0;
        for (const QString* text :
             {&record.remark, &record.companyName, &record.companyCode, &record.number, &record.queryTime})
            insert.BindText(++index, *text);
        if (insert.Step() != sql::Statement::Done) return s.Refused("adding a record");
    }
    // Done only once it reads back: a damaged file can take a row it will never show again.
    const qint64 key = s.db.LastInsertRowid();
    sql::Statement check(s.db, "SELECT \"id\" FROM records WHERE " + s.rowid + " = ?1");
    check.BindInt64(1, key);
    const auto step = check.Step();
    if (step == sql::Statement::Failed) return s.Refused("reading back the added record");
    if (step != sql::Statement::Row) return s.Fail(QStringLiteral("adding a record: it is not in the file"));
    return AddedRecord{key, check.Int64(0)};
}

HistoryResult<> HistoryRepository::Remove(const HistoryRecord& record) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    // The delete and the records behind it moved down by one are one change on the disk: in a file
    // numbered 1..N, as the program keeps it, that is the whole renumbering, without the cost of
    // numbering every record afresh. Ids some other tool left wrong are found by the next Renumber.
    sql::Transaction transaction(s.db);
    if (!transaction.Began()) return s.Refused("removing a record");
    sql::Statement remove(s.db, "DELETE FROM records WHERE " + s.rowid + " = ?1 AND CAST(" +
                                    QByteArray(kNumberColumn) + " AS BLOB) IS ?2");
    remove.BindInt64(1, record.key);
    remove.BindBlob(2, record.storedNumber);
    if (remove.Step() != sql::Statement::Done) return s.Refused("removing a record");
    if (s.db.Changes() != 1) {
        return s.Fail(
            QStringLiteral("removing the record with the key %1: it is gone or has changed").arg(record.key),
            HistoryError::Kind::Gone);
    }
    sql::Statement shift(s.db, "UPDATE records SET \"id\" = \"id\" - 1 WHERE " + s.rowid + " > ?1");
    shift.BindInt64(1, record.key);
    if (shift.Step() != sql::Statement::Done || !transaction.Commit()) return s.Refused("removing a record");
    return Done{};
}

HistoryResult<> HistoryRepository::Clear() {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    if (!s.db.Exec("DELETE FROM records")) return s.Refused("deleting every record");
    return Done{};
}

}  // namespace yjx
