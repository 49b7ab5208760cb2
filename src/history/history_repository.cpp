#include "history/history_repository.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <map>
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

// Parcels looked up in the records by one statement: two parameters each, well within SQLite's limit.
constexpr qsizetype kParcelsPerLookup = 400;
// How long a user's action waits for another program that holds the file's lock.
constexpr int kActionWaitMs = 1000;
// The text columns, in the order Read selects them and HistoryRecord holds them.
constexpr const char* kTextColumns[] = {"备注名称", "公司名称", "公司代码", "快递单号", "查询时间"};
constexpr char kNumberColumn[] = "\"快递单号\"";
// The state table as the program makes it. SQLite keeps a table's text from its name on, so a table
// of that name defined in any other way is another program's.
constexpr char kStatesTable[] =
    "states(\"公司代码\" TEXT NOT NULL, \"快递单号\" TEXT NOT NULL, \"状态\" TEXT NOT NULL, "
    "\"最新时间\" TEXT, \"最新进度\" TEXT, \"检查时间\" INTEGER NOT NULL, "
    "PRIMARY KEY(\"公司代码\", \"快递单号\"))";
// A record's state: keys compare as stored, whatever collation the file gave its own columns.
constexpr char kStateOfRecord[] =
    "states.\"公司代码\" = records.\"公司代码\" COLLATE BINARY "
    "AND states.\"快递单号\" = records.\"快递单号\" COLLATE BINARY";
// The list shows one line of a step: a huge one would only bloat the file.
constexpr qsizetype kLongestStateText = 500;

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

// At most `most` UTF-16 units, never half a character.
QString Capped(const QString& text, qsizetype most) {
    if (text.size() <= most) return text;
    return text.left(most > 0 && text.at(most - 1).isHighSurrogate() ? most - 1 : most);
}

ParcelState Capped(const ParcelState& state, qsizetype most) {
    return {Capped(state.state, most), Capped(state.latestTime, most), Capped(state.latestStep, most),
            state.checkedAt};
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
    enum class StatesTable { None, Ours, Foreign };
    using Parcel = std::pair<QString, QString>;  // company code, number

    sql::Database db;
    QByteArray rowid;  // the name that reaches the row key in this table
    int waitMs = 0;    // how long the call under way waits for another program's lock
    StatesTable states = StatesTable::None;
    qint64 schemaVersion = -1;  // the file's schema when `states` was last looked at
    // States the file could not take, kept for this run.
    std::map<Parcel, ParcelState> unkept;
    bool unkeptLogged = false;

    HistoryError Fail(const QString& why, HistoryError::Kind kind = HistoryError::Kind::Failed) {
        qCWarning(lcHistory).noquote() << why;
        return {kind, why, {}};
    }
    // Called before anything else talks to the connection: that would replace SQLite's message.
    HistoryError Refusal(const char* doing) const {
        return {db.Locked() ? HistoryError::Kind::Locked : HistoryError::Kind::Failed,
                QStringLiteral("%1: %2").arg(QLatin1String(doing), db.LastError()),
                {}};
    }
    HistoryError Refused(const char* doing) {
        const HistoryError error = Refusal(doing);
        return Fail(error.reason, error.kind);
    }
    // The window says once that states could not be kept; the log says it once too.
    void LogUnkept(const QString& why) {
        if (!unkeptLogged) qCWarning(lcHistory).noquote() << why;
        unkeptLogged = true;
    }
    std::optional<HistoryError> NotOpen() {
        if (db.IsOpen()) return std::nullopt;
        return Fail(QStringLiteral("no history file is open"));
    }
    void Wait(LockWait wait) {
        waitMs = wait == LockWait::None ? 0 : kActionWaitMs;
        db.SetBusyTimeout(waitMs);
    }

    std::optional<HistoryError> CheckTable();
    bool NumberAll();
    HistoryResult<QList<qint64>> Number();
    std::optional<StatesTable> FindStates();
    StatesTable StatesNow();
    HistoryResult<> WriteStates(const QList<ParcelCheck>& checks);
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

// Nothing when the file's tables cannot be read now.
std::optional<HistoryRepository::State::StatesTable> HistoryRepository::State::FindStates() {
    // Tables, views and indexes share one name space; triggers have their own.
    sql::Statement table(db,
                         "SELECT type, sql FROM main.sqlite_schema "
                         "WHERE type <> 'trigger' AND name = 'states' COLLATE NOCASE");
    switch (table.Step()) {
        case sql::Statement::Failed:
            return std::nullopt;
        case sql::Statement::Done:
            return StatesTable::None;
        default:
            return table.Text(0) == QLatin1String("table") &&
                           table.TextBytes(1) == "CREATE TABLE " + QByteArray(kStatesTable)
                       ? StatesTable::Ours
                       : StatesTable::Foreign;
    }
}

// The state table as the file has it now: another program may have made or dropped one meanwhile,
// which the schema's version, read from the file's first page, tells without reading the schema.
// Under another program's lock it is taken to be as it was, without waiting: the call's own
// statement waits for the lock.
HistoryRepository::State::StatesTable HistoryRepository::State::StatesNow() {
    db.SetBusyTimeout(0);
    {
        sql::Statement version(db, "PRAGMA schema_version");
        const bool changed = version.Step() == sql::Statement::Row && version.Int64(0) != schemaVersion;
        if (const auto found = changed ? FindStates() : std::nullopt) {
            if (*found == StatesTable::Foreign && states != StatesTable::Foreign)
                LogUnkept(QStringLiteral(
                    "the file's table states is not the program's: states are kept for this run only"));
            schemaVersion = version.Int64(0);
            states = *found;
        }
    }
    db.SetBusyTimeout(waitMs);
    return states;
}

// Without logging: KeepStates logs the first failure of a run only.
HistoryResult<> HistoryRepository::State::WriteStates(const QList<ParcelCheck>& checks) {
    const StatesTable table = StatesNow();
    const auto foreign = [] {
        return HistoryError{
            HistoryError::Kind::Failed,
            QStringLiteral("keeping a parcel's state: the file's table states is not the program's"),
            {}};
    };
    if (table == StatesTable::Foreign) return foreign();
    // A table made here comes into the file with the first state or not at all.
    sql::Transaction transaction(db);
    if (!transaction.Began()) return Refusal("keeping a parcel's state");
    if (table == StatesTable::None) {
        if (!db.Exec("CREATE TABLE IF NOT EXISTS " + QByteArray(kStatesTable)))
            return Refusal("making the table of states");
        // Another program may have made one of its own since the schema was read.
        const auto made = FindStates();
        if (!made) return Refusal("making the table of states");
        if (*made != StatesTable::Ours) return foreign();
    }
    // Which of the parcels some record holds, in one pass over the records for a whole batch: a
    // lookup per parcel would read every record once a parcel, the records not being indexed.
    QSet<Parcel> held;
    for (qsizetype from = 0; from < checks.size(); from += kParcelsPerLookup) {
        const qsizetype count = std::min(kParcelsPerLookup, checks.size() - from);
        QByteArray sql =
            "SELECT DISTINCT \"公司代码\", \"快递单号\" FROM records WHERE (\"公司代码\" COLLATE BINARY, "
            "\"快递单号\" COLLATE BINARY) IN (VALUES ";
        for (qsizetype i = 0; i < count; ++i)
            sql += (i ? ", (?" : "(?") + QByteArray::number(2 * i + 1) + ", ?" +
                   QByteArray::number(2 * i + 2) + ")";
        sql += ")";
        sql::Statement lookup(db, sql);
        for (qsizetype i = 0; i < count; ++i) {
            const ParcelKey& parcel = checks[from + i].parcel;
            lookup.BindText(static_cast<int>(2 * i + 1), parcel.companyCode);
            lookup.BindText(static_cast<int>(2 * i + 2), parcel.number);
        }
        sql::Statement::Result step;
        while ((step = lookup.Step()) == sql::Statement::Row) held.insert({lookup.Text(0), lookup.Text(1)});
        if (step == sql::Statement::Failed) return Refusal("keeping a parcel's state");
    }
    sql::Statement insert(
        db,
        "INSERT INTO states(\"公司代码\", \"快递单号\", \"状态\", \"最新时间\", \"最新进度\", "
        "\"检查时间\") VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(\"公司代码\", \"快递单号\") DO UPDATE SET \"状态\" = excluded.\"状态\", "
        "\"最新时间\" = excluded.\"最新时间\", \"最新进度\" = excluded.\"最新进度\", "
        "\"检查时间\" = excluded.\"检查时间\"");
    qint64 changes = 0;
    for (const auto& [parcel, state] : checks) {
        if (!held.contains({parcel.companyCode, parcel.number})) continue;
        insert.Reset();
        int index = 0;
        for (const QString* text :
             {&parcel.companyCode, &parcel.number, &state.state, &state.latestTime, &state.latestStep})
            insert.BindText(++index, *text);
        insert.BindInt64(6, state.checkedAt);
        if (insert.Step() != sql::Statement::Done) return Refusal("keeping a parcel's state");
        changes += db.Changes();
    }
    // No record holds the parcels: the transaction's end undoes a table made for them.
    if (changes == 0) return Done{};
    if (!transaction.Commit()) return Refusal("keeping a parcel's state");
    states = StatesTable::Ours;
    return Done{};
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
    s.states = State::StatesTable::None;
    s.schemaVersion = -1;
    s.unkept.clear();
    s.unkeptLogged = false;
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
    if (!keys) {
        s.db.Close();
        return keys;
    }
    s.StatesNow();
    return keys;
}

bool HistoryRepository::IsOpen() const {
    return state_->db.IsOpen();
}

HistoryResult<QList<qint64>> HistoryRepository::Renumber() {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    // The list's refresh: a state table another program made or dropped meanwhile shows from now on.
    s.StatesNow();
    return s.Number();
}

HistoryResult<HistoryRecord> HistoryRepository::Read(qint64 key, LockWait wait, int shownCharacters) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(wait);
    const bool shown = shownCharacters >= 0;
    // As the state table was when last looked at: a read for each row of a repaint asks nothing more.
    const bool joined = s.states == State::StatesTable::Ours;
    const auto text = [shown](const QByteArray& field) {
        return shown ? "substr(" + field + ", 1, ?2)" : field;
    };
    // typeof() is answered from the record's header, without reading the value.
    QByteArray sql = "SELECT ";
    for (const char* name : kTextColumns) {
        const QByteArray field = "records." + Quoted(name);
        sql += "typeof(" + field + "), " + text(field) + ", ";
    }
    // The number's bytes in the file's own encoding, which no conversion to text and back keeps
    // for every stored text (an unpaired surrogate in a UTF-16 file).
    sql += shown ? QByteArray("NULL") : "CAST(records." + QByteArray(kNumberColumn) + " AS BLOB)";
    if (joined) {
        for (const char* name : {"状态", "最新时间", "最新进度"})
            sql += ", " + text("states." + Quoted(name));
        sql += ", states.\"检查时间\" FROM records LEFT JOIN states ON " + QByteArray(kStateOfRecord);
    } else {
        sql += " FROM records";
    }
    sql += " WHERE records." + s.rowid + " = ?1";
    sql::Statement select(s.db, sql);
    select.BindInt64(1, key);
    if (shown) select.BindInt64(2, qint64{shownCharacters} + 1);
    const auto step = select.Step();
    if (step == sql::Statement::Failed) {
        // A repaint or a screen reader meeting another program's lock asks again soon: a line
        // for each would fill the log while the lock is held.
        if (wait == LockWait::None && s.db.Locked())
            return HistoryError{HistoryError::Kind::Locked, s.db.LastError(), {}};
        const HistoryError error = s.Refusal("reading a record");
        // Another program dropped or replaced the state table meanwhile: the record reads without it.
        if (joined && error.kind != HistoryError::Kind::Locked && s.StatesNow() != State::StatesTable::Ours)
            return Read(key, wait, shownCharacters);
        return s.Fail(error.reason, error.kind);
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
    HistoryRecord record{key, texts[0], texts[1], texts[2], texts[3], texts[4], select.Blob(2 * kTexts)};
    if (constexpr int kState = 2 * kTexts + 1; joined && select.TypeAt(kState) != sql::Type::Null) {
        record.state = ParcelState{select.Text(kState), select.Text(kState + 1), select.Text(kState + 2),
                                   select.Int64(kState + 3)};
    }
    // A code or number read short for showing may be cut: no state of this run is matched to it.
    const bool whole =
        !shown || (record.companyCode.size() <= shownCharacters && record.number.size() <= shownCharacters);
    if (whole && !s.unkept.empty()) {
        if (const auto unkept = s.unkept.find({record.companyCode, record.number}); unkept != s.unkept.end())
            record.state = shown ? Capped(unkept->second, qsizetype{shownCharacters} + 1) : unkept->second;
    }
    return record;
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
    const bool states = s.StatesNow() == State::StatesTable::Ours;
    // The delete and the records behind it moved down by one are one change on the disk: in a file
    // numbered 1..N, as the program keeps it, that is the whole renumbering, without the cost of
    // numbering every record afresh. Ids some other tool left wrong are found by the next Renumber.
    sql::Transaction transaction(s.db);
    if (!transaction.Began()) return s.Refused("removing a record");
    if (states) {
        // The parcel's state, found by its key, goes when no other record holds the parcel: the
        // records are scanned only when there is such a state.
        sql::Statement orphan(
            s.db, "DELETE FROM states WHERE \"公司代码\" = (SELECT \"公司代码\" FROM records WHERE " +
                      s.rowid + " = ?1) AND \"快递单号\" = (SELECT \"快递单号\" FROM records WHERE " +
                      s.rowid + " = ?1) AND NOT EXISTS (SELECT 1 FROM records WHERE " + s.rowid +
                      " IS NOT ?1 AND " + kStateOfRecord + ")");
        orphan.BindInt64(1, record.key);
        if (orphan.Step() != sql::Statement::Done) return s.Refused("removing a record's state");
    }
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
    if (const auto unkept = s.unkept.find({record.companyCode, record.number}); unkept != s.unkept.end()) {
        sql::Statement held(
            s.db,
            "SELECT 1 FROM records WHERE \"公司代码\" = ?1 COLLATE BINARY AND \"快递单号\" = ?2 "
            "COLLATE BINARY LIMIT 1");
        held.BindText(1, record.companyCode);
        held.BindText(2, record.number);
        if (held.Step() == sql::Statement::Done) s.unkept.erase(unkept);
    }
    return Done{};
}

HistoryResult<> HistoryRepository::Clear() {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    const bool states = s.StatesNow() == State::StatesTable::Ours;
    sql::Transaction transaction(s.db);
    if (!transaction.Began() || !s.db.Exec("DELETE FROM records") ||
        (states && !s.db.Exec("DELETE FROM states")) || !transaction.Commit())
        return s.Refused("deleting every record");
    s.unkept.clear();
    return Done{};
}

HistoryResult<> HistoryRepository::KeepState(const ParcelKey& parcel, const ParcelState& state) {
    return KeepStates({{parcel, state}});
}

HistoryResult<> HistoryRepository::KeepStates(const QList<ParcelCheck>& checks, LockWait wait) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(wait);
    QList<ParcelCheck> kept;
    kept.reserve(checks.size());
    for (const auto& [parcel, state] : checks) kept.append({parcel, Capped(state, kLongestStateText)});
    auto written = s.WriteStates(kept);
    if (!written && wait == LockWait::None && written.Error().kind == HistoryError::Kind::Locked)
        return written;
    for (const auto& [parcel, state] : kept) {
        const State::Parcel key{parcel.companyCode, parcel.number};
        if (written)
            s.unkept.erase(key);
        else
            s.unkept[key] = state;
    }
    if (!written) s.LogUnkept(written.Error().reason);
    return written;
}

HistoryResult<QList<ParcelKey>> HistoryRepository::DueForCheck(const QStringList& settled,
                                                               qint64 checkedBefore) {
    State& s = *state_;
    if (const auto error = s.NotOpen()) return *error;
    s.Wait(LockWait::Action);
    // Whether the file's state calls for a check; every record at once, in one pass with its state.
    QByteArray due = "1";
    QByteArray sql = "SELECT records.\"公司代码\", records.\"快递单号\", ";
    if (s.StatesNow() == State::StatesTable::Ours) {
        due = "(states.\"状态\" IS NULL OR (states.\"检查时间\" < ?1";
        for (qsizetype i = 0; i < settled.size(); ++i)
            due += (i == 0 ? " AND states.\"状态\" NOT IN (?" : ", ?") + QByteArray::number(i + 3);
        due += settled.isEmpty() ? "))" : ")))";
        sql += due + " FROM records LEFT JOIN states ON " + kStateOfRecord;
    } else {
        sql += due + " FROM records";
    }
    // A state kept for this run only outweighs the file's: then every record comes back (?2).
    sql +=
        " WHERE typeof(records.\"公司代码\") = 'text' AND records.\"公司代码\" <> '' COLLATE BINARY"
        " AND typeof(records.\"快递单号\") = 'text' AND records.\"快递单号\" <> '' COLLATE BINARY"
        " AND (?2 OR " +
        due + ") ORDER BY records." + s.rowid;
    sql::Statement select(s.db, sql);
    select.BindInt64(1, checkedBefore);
    select.BindInt64(2, s.unkept.empty() ? 0 : 1);
    for (qsizetype i = 0; i < settled.size(); ++i) select.BindText(static_cast<int>(i) + 3, settled.at(i));
    QList<ParcelKey> parcels;
    QSet<State::Parcel> listed;
    sql::Statement::Result step;
    while ((step = select.Step()) == sql::Statement::Row) {
        State::Parcel parcel{select.Text(0), select.Text(1)};
        bool isDue = select.Int64(2) != 0;
        if (const auto unkept = s.unkept.find(parcel); unkept != s.unkept.end()) {
            isDue = !settled.contains(unkept->second.state) && unkept->second.checkedAt < checkedBefore;
        }
        // Every record holding a parcel has its state: the first of them decides.
        if (!isDue) continue;
        const qsizetype before = listed.size();
        listed.insert(parcel);
        if (listed.size() != before) parcels.append({parcel.first, parcel.second});
    }
    if (step == sql::Statement::Failed) return s.Refused("listing the parcels to check");
    return parcels;
}

}  // namespace yjx
