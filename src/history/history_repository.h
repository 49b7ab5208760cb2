// History.dat: the table `records`, one row a kept query, record n the n-th row in rowid order, and
// beside it the table `states`, each saved parcel's last known state, made when a state is first kept.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace yjx {

inline constexpr char kHistoryFileName[] = "History.dat";
// Far beyond any real remark, in GBK bytes; a longer one is refused rather than cut.
inline constexpr qsizetype kLongestRemark = 1024;

// A parcel's last known state, as the list shows it.
struct ParcelState {
    QString state;         // in the program's words: "已签收", "运输中"…
    QString latestTime;    // the latest step's time, as the service wrote it
    QString latestStep;    // the latest step's description
    qint64 checkedAt = 0;  // when the answer came: seconds since 1970-01-01 UTC
};

// A parcel as the service is asked about it: a saved record's company code and number.
struct ParcelKey {
    QString companyCode;
    QString number;
};

// A parcel and the state a query found it in.
struct ParcelCheck {
    ParcelKey parcel;
    ParcelState state;
};

// One kept query. Its fields are the columns `备注名称`, `公司名称`, `公司代码`, `快递单号` and `查询时间`.
struct HistoryRecord {
    qint64 key = 0;  // the row's rowid: stays with the record while others come and go
    QString remark;
    QString companyName;
    QString companyCode;
    QString number;
    QString queryTime;
    // The number's bytes exactly as the file holds them, in the file's own text encoding: what a
    // delete matches, whatever the text holds. Null when the file holds NULL there.
    QByteArray storedNumber = {};
    std::optional<ParcelState> state = {};  // the parcel's last known state; none when never checked
};

// How long a call waits for another program that holds the file's lock.
enum class LockWait {
    None,    // painting and screen readers: what cannot be read now shows empty
    Action,  // a user's action: at most a second, then it fails
};

// Why a call gave nothing back.
struct HistoryError {
    enum class Kind {
        Gone,       // the record is not there as it was read; nothing is wrong with the file
        Locked,     // another program held the file's lock for longer than the call waits
        Failed,     // the file refused or could not be read (read-only, damaged, full, not open)
        WrongType,  // a text field holds something other than text: the file is damaged
    };
    Kind kind = Kind::Failed;
    QString reason;  // SQLite's message, or why the file was refused; for the log, never shown
    QString field;   // after WrongType: the column that holds something other than text
};

// What a call that changes the file gives back when it is done.
struct Done {};

// Where Add put a record: its key, and the number it was given (the count of records with it).
struct AddedRecord {
    qint64 key = 0;
    qint64 number = 0;
};

// A call's value, or why there is none.
template <typename T = Done>
class HistoryResult {
public:
    HistoryResult(T value) : outcome_(std::move(value)) {}
    HistoryResult(HistoryError error) : outcome_(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(outcome_); }
    const T& operator*() const { return std::get<T>(outcome_); }
    T& operator*() { return std::get<T>(outcome_); }
    const T* operator->() const { return &std::get<T>(outcome_); }
    T* operator->() { return &std::get<T>(outcome_); }
    // Only after a failure.
    const HistoryError& Error() const { return std::get<HistoryError>(outcome_); }

private:
    std::variant<T, HistoryError> outcome_;
};

class HistoryRepository {
public:
    HistoryRepository();
    ~HistoryRepository();
    HistoryRepository(const HistoryRepository&) = delete;
    HistoryRepository& operator=(const HistoryRepository&) = delete;

    // Writes a new file with an empty `records` table of the six fields; fails rather than touch a
    // file that is already there.
    static bool Create(const QString& path);

    // Opens an existing file read-write (read-only when the file is), never creating it, checks the
    // table's columns and renumbers the records as Renumber does, giving their keys. Fails, with the
    // file left exactly as it was, for a missing file, one that is no database or is damaged, and a
    // `records` table that lacks one of the six fields, declares one with an unfitting type (`id`
    // numeric, the others text), makes `id` the row key, or has no rowid; Locked when another
    // program held the file's lock for longer than an action waits. Other columns are the file's own
    // and are left alone, and so is a `states` that is not the program's table: states are then
    // kept for this run only.
    HistoryResult<QList<qint64>> Open(const QString& path);
    bool IsOpen() const;

    // Reads every record's key in record order, which also proves every record can be read, and
    // writes n into `id` of record n where it differs, in one statement of the same transaction.
    // Gives the keys even when the numbers could not be written (a read-only file, another program
    // writing): that is logged and left to the next time. Reads from then on show the states of a
    // state table another program made meanwhile.
    HistoryResult<QList<qint64>> Renumber();
    // The record with this key, with the state of its company code and number; Gone when there is
    // none. With `shownCharacters`, each text, the state's too, holds at most that many characters
    // plus one, so that a repaint never converts or keeps a huge stored text whole; storedNumber is
    // then null.
    HistoryResult<HistoryRecord> Read(qint64 key, LockWait wait, int shownCharacters = -1);
    // Whether a record holds exactly this number.
    HistoryResult<bool> Contains(const QString& number);
    // Appends the record (its key is ignored) numbered as the last, filling the fields by name and
    // leaving the file's own columns to their defaults.
    HistoryResult<AddedRecord> Add(const HistoryRecord& record);
    // Removes the record with record.key while its number still holds record.storedNumber; Gone
    // when it is not there as it was read. The state of its company code and number goes with it
    // when no other record holds them.
    HistoryResult<> Remove(const HistoryRecord& record);
    // Removes every record and every state.
    HistoryResult<> Clear();

    // Keeps the state of the parcel with this company code and number for the records that hold them;
    // nothing is written when no record does (returns Done). Creates the state table when first needed.
    // When the file cannot take it (read-only, locked past an action's wait, full), the state is kept
    // for this run instead and the error is returned (Failed or Locked); only the first such failure
    // in a run is logged.
    HistoryResult<> KeepState(const ParcelKey& parcel, const ParcelState& state);
    // The same for many parcels at once, in one transaction: a refresh of thousands of parcels
    // waits for the disk once a batch, not once a parcel. Without waiting for another program's
    // lock (LockWait::None), a lock keeps nothing, not even for the run, and says nothing: Locked
    // tells the caller to try again.
    HistoryResult<> KeepStates(const QList<ParcelCheck>& checks, LockWait wait = LockWait::Action);
    // The saved parcels to ask about again: each company code and number once, in the order of the
    // first record holding them, whose state is none (never checked), or is none of `settled` and was
    // checked before `checkedBefore` (seconds since 1970 UTC). Records whose code or number is empty
    // or NULL are left out.
    HistoryResult<QList<ParcelKey>> DueForCheck(const QStringList& settled, qint64 checkedBefore);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace yjx
