#include "history/history_repository.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <iterator>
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
// The text fields in the order Read selects them.
constexpr const char* kTextFields[] = {field::备注名称, field::公司名称, field::公司代码, field::快递单号,
                                       field::查询时间};
constexpr int kNumberColumn = 3;
// Past this many stretches of wrong ids (a file from another tool numbered any old way), one
// statement numbers the whole table instead of one statement per stretch.
constexpr std::size_t kMostNumberingRuns = 1000;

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

// A stored id as a whole number that an arithmetic shift keeps exact; nothing for anything else.
std::optional<qint64> WholeNumber(const sql::Statement& row, int column) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (row.TypeAt(column) == sql::Type::Integer) {
        const qint64 value = row.Int64(column);
        if (std::abs(static_cast<double>(value)) < kExact) return value;
    } else if (row.TypeAt(column) == sql::Type::Float) {
        const double value = row.Double(column);
        if (std::isfinite(value) && std::floor(value) == value && std::abs(value) < kExact)
            return static_cast<qint64>(value);
    }
    return std::nullopt;
}

enum class Numbering { Done, NotWritten, Unreadable };

}  // namespace

struct HistoryRepository::State {
    sql::Database db;
    QByteArray rowid;  // the name that reaches the row key in this table
    HistoryError error = HistoryError::None;
    QString reason;
    QString damagedField;

    void Begin() {
        error = HistoryError::None;
        reason.clear();
        damagedField.clear();
    }
    bool Fail(const QString& why, HistoryError kind = HistoryError::Failed) {
        error = kind;
        reason = why;
        qCWarning(lcHistory).noquote() << why;
        return false;
    }
    // Read before anything else talks to the connection: that would replace SQLite's message.
    bool Refused(const char* doing) {
        return Fail(QStringLiteral("%1: %2").arg(QLatin1String(doing), db.LastError()));
    }
    bool Opened() { return db.IsOpen() || Fail(QStringLiteral("no history file is open")); }
    void Wait(LockWait wait) { db.SetBusyTimeout(wait == LockWait::None ? 0 : kActionWaitMs); }

    bool CheckTable();
    Numbering Number(std::optional<QList<qint64>>* keys = nullptr);
};

bool HistoryRepository::State::CheckTable() {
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
    const Column* id = find(field::id);
    if (!id || !NamesNumber(id->type))
        return Fail(QStringLiteral("records has no field id declared as a number"));
    // The one primary key column declared exactly INTEGER is the rowid under another name: numbering
    // the records would move them.
    if (id->key && keys == 1 && id->type == "INTEGER")
        return Fail(QStringLiteral("the field id of records is its row key"));
    for (const char* name : kTextFields) {
        const Column* text = find(name);
        if (!text || !NamesText(text->type))
            return Fail(
                QStringLiteral("records has no field %1 declared as text").arg(QString::fromUtf8(name)));
    }
    // A column of the file's own may take one of the row key's names.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (!find(name)) {
            rowid = name;
            return true;
        }
    }
    return Fail(QStringLiteral("records has columns named rowid, _rowid_ and oid"));
}

// Reads every record's key and id in record order, which also proves every record can be read,
// then writes the ids that differ from the records' numbers, all in one transaction.
Numbering HistoryRepository::State::Number(std::optional<QList<qint64>>* keys) {
    Wait(LockWait::Action);
    const auto outcome = [this](const char* doing) {
        Refused(doing);
        return db.Damaged() ? Numbering::Unreadable : Numbering::NotWritten;
    };
    // The read lock held from the scan to the writes keeps the ids read true until they are written:
    // no other program can commit meanwhile. One that is writing makes the first write fail at once
    // (waiting would be a deadlock), and the numbering is left to the next time.
    sql::Transaction transaction(db, sql::Transaction::Deferred);
    if (!transaction.Began()) return outcome("renumbering the records");
    QList<qint64> read;

    // Stretches of consecutive records whose ids are off by the same amount: after a delete, every
    // record behind it, which one UPDATE moves down as any other program would.
    struct Run {
        qint64 firstKey, lastKey;
        qint64 lastNumber;
        std::optional<qint64> off;  // nothing: an id that is no whole number, set to lastNumber
    };
    std::vector<Run> runs;
    bool many = false;
    {
        sql::Statement scan(db, "SELECT " + rowid + ", \"id\" FROM records ORDER BY " + rowid);
        qint64 number = 0;
        qint64 previous = 0;
        sql::Statement::Result step;
        while ((step = scan.Step()) == sql::Statement::Row) {
            const qint64 key = scan.Int64(0);
            // A broken tree that SQLite walks without complaint, where no record could be found again.
            if (number > 0 && key <= previous) {
                Fail(QStringLiteral("reading the records: they are out of order"));
                return Numbering::Unreadable;
            }
            previous = key;
            ++number;
            if (keys) read.append(key);
            const std::optional<qint64> held = WholeNumber(scan, 1);
            if (held == number || many) continue;
            const std::optional<qint64> off = held ? std::optional(*held - number) : std::nullopt;
            if (off && !runs.empty() && runs.back().off == off && runs.back().lastNumber == number - 1) {
                runs.back().lastKey = key;
                runs.back().lastNumber = number;
            } else if (runs.size() == kMostNumberingRuns) {
                many = true;
            } else {
                runs.push_back({key, key, number, off});
            }
        }
        if (step == sql::Statement::Failed) return outcome("reading the records");
    }
    if (keys) *keys = std::move(read);
    if (many) {
        sql::Statement update(db, "UPDATE records SET \"id\" = n.pos FROM (SELECT " + rowid +
                                      " AS r, row_number() OVER (ORDER BY " + rowid +
                                      ") AS pos FROM records) AS n WHERE records." + rowid +
                                      " = n.r AND records.\"id\" IS NOT n.pos");
        if (update.Step() != sql::Statement::Done) return outcome("renumbering the records");
    } else if (!runs.empty()) {
        sql::Statement shift(db,
                             "UPDATE records SET \"id\" = \"id\" - ?1 WHERE " + rowid + " BETWEEN ?2 AND ?3");
        sql::Statement set(db, "UPDATE records SET \"id\" = ?1 WHERE " + rowid + " = ?2");
        for (const Run& run : runs) {
            sql::Statement& update = run.off ? shift : set;
            update.Reset();
            if (run.off) {
                update.BindInt64(1, *run.off);
                update.BindInt64(2, run.firstKey);
                update.BindInt64(3, run.lastKey);
            } else {
                update.BindInt64(1, run.lastNumber);
                update.BindInt64(2, run.lastKey);
            }
            if (update.Step() != sql::Statement::Done) return outcome("renumbering the records");
        }
    }
    if (!transaction.Commit()) return outcome("renumbering the records");
    return Numbering::Done;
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

bool HistoryRepository::Open(const QString& path, std::optional<QList<qint64>>* keys) {
    State& s = *state_;
    s.db.Close();
    s.Begin();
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
    // A file whose records cannot all be read is refused like one that is no history at all: what
    // was saved into it could never be shown again.
    if (keys) keys->reset();
    if (!s.CheckTable() || s.Number(keys) == Numbering::Unreadable) {
        s.db.Close();
        return false;
    }
    // A numbering that could not be written (a read-only file, a full disk) is logged, and the
    // history is used as it is.
    s.Begin();
    return true;
}

bool HistoryRepository::IsOpen() const {
    return state_->db.IsOpen();
}

HistoryError HistoryRepository::Error() const {
    return state_->error;
}

QString HistoryRepository::DamagedField() const {
    return state_->damagedField;
}

QString HistoryRepository::Reason() const {
    return state_->reason;
}

bool HistoryRepository::Renumber(std::optional<QList<qint64>>* keys) {
    State& s = *state_;
    s.Begin();
    if (keys) keys->reset();
    return s.Opened() && s.Number(keys) == Numbering::Done;
}

std::optional<QList<qint64>> HistoryRepository::Keys(LockWait wait) {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return std::nullopt;
    s.Wait(wait);
    sql::Statement scan(s.db, "SELECT " + s.rowid + " FROM records ORDER BY " + s.rowid);
    QList<qint64> keys;
    sql::Statement::Result step;
    while ((step = scan.Step()) == sql::Statement::Row) {
        const qint64 key = scan.Int64(0);
        if (!keys.isEmpty() && key <= keys.last()) {
            s.Fail(QStringLiteral("reading the record order: the records are out of order"));
            return std::nullopt;
        }
        keys.append(key);
    }
    if (step == sql::Statement::Failed) {
        s.Refused("reading the record order");
        return std::nullopt;
    }
    return keys;
}

std::optional<HistoryRecord> HistoryRepository::Read(qint64 key, LockWait wait, int shownCharacters) {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return std::nullopt;
    s.Wait(wait);
    const bool shown = shownCharacters >= 0;
    // typeof() is answered from the record's header, without reading the value.
    QByteArray sql = "SELECT ";
    for (const char* name : kTextFields) {
        sql += "typeof(" + Quoted(name) + "), " +
               (shown ? "substr(" + Quoted(name) + ", 1, ?2)" : Quoted(name)) + ", ";
    }
    sql.chop(2);
    sql += " FROM records WHERE " + s.rowid + " = ?1";
    sql::Statement select(s.db, sql);
    select.BindInt64(1, key);
    if (shown) select.BindInt64(2, qint64{shownCharacters} + 1);
    const auto step = select.Step();
    if (step == sql::Statement::Failed) {
        s.Refused("reading a record");
        return std::nullopt;
    }
    if (step == sql::Statement::Done) {
        s.reason = QStringLiteral("no record has the key %1").arg(key);
        return std::nullopt;
    }
    QString texts[std::size(kTextFields)];
    for (int i = 0; i < static_cast<int>(std::size(kTextFields)); ++i) {
        const QString type = select.Text(2 * i);
        if (type != QLatin1String("text") && type != QLatin1String("null")) {
            s.damagedField = QString::fromUtf8(kTextFields[i]);
            s.Fail(QStringLiteral("reading the record with the key %1: its field %2 holds %3, not text")
                       .arg(key)
                       .arg(QString::fromUtf8(kTextFields[i]), type),
                   HistoryError::WrongType);
            return std::nullopt;
        }
        texts[i] = select.Text(2 * i + 1);
    }
    HistoryRecord record{key, texts[0], texts[1], texts[2], texts[3], texts[4]};
    if (!shown) record.storedNumber = select.TextBytes(2 * kNumberColumn + 1);
    return record;
}

std::optional<bool> HistoryRepository::Contains(const QString& number) {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return std::nullopt;
    s.Wait(LockWait::Action);
    sql::Statement find(s.db, "SELECT 1 FROM records WHERE \"快递单号\" = ?1 COLLATE BINARY LIMIT 1");
    find.BindText(1, number);
    const auto step = find.Step();
    if (step == sql::Statement::Failed) {
        s.Refused("looking for a number");
        return std::nullopt;
    }
    return step == sql::Statement::Row;
}

bool HistoryRepository::Add(const HistoryRecord& record) {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return false;
    s.Wait(LockWait::Action);
    {
        // By name: the file's columns may stand in any order, with others of its own among them.
        sql::Statement insert(
            s.db,
            "INSERT INTO records(\"id\", \"备注名称\", \"公司名称\", \"公司代码\", \"快递单号\", "
            "\"查询时间\") VALUES(0, ?1, ?2, ?3, ?4, ?5)");
        int index = 0;
        for (const QString* text :
             {&record.备注名称, &record.公司名称, &record.公司代码, &record.快递单号, &record.查询时间})
            insert.BindText(++index, *text);
        if (insert.Step() != sql::Statement::Done) return s.Refused("adding a record");
    }
    // Done only once it reads back: a damaged file can take a row it will never show again.
    sql::Statement check(s.db, "SELECT 1 FROM records WHERE " + s.rowid + " = ?1");
    check.BindInt64(1, s.db.LastInsertRowid());
    const auto step = check.Step();
    if (step == sql::Statement::Failed) return s.Refused("reading back the added record");
    if (step != sql::Statement::Row) return s.Fail(QStringLiteral("adding a record: it is not in the file"));
    return true;
}

bool HistoryRepository::Remove(const HistoryRecord& record) {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return false;
    s.Wait(LockWait::Action);
    sql::Statement remove(
        s.db, "DELETE FROM records WHERE " + s.rowid + " = ?1 AND \"快递单号\" IS ?2 COLLATE BINARY");
    remove.BindInt64(1, record.key);
    remove.BindTextBytes(2, record.storedNumber);
    if (remove.Step() != sql::Statement::Done) return s.Refused("removing a record");
    if (s.db.Changes() != 1) {
        // Nothing went wrong with the file: the record is simply not there as it was read.
        s.Fail(
            QStringLiteral("removing the record with the key %1: it is gone or has changed").arg(record.key));
        s.error = HistoryError::None;
        return false;
    }
    return true;
}

bool HistoryRepository::Clear() {
    State& s = *state_;
    s.Begin();
    if (!s.Opened()) return false;
    s.Wait(LockWait::Action);
    return s.db.Exec("DELETE FROM records") || s.Refused("deleting every record");
}

}  // namespace yjx
