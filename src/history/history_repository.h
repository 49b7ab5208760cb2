// History.dat: the one table `records`, one row a kept query, record n the n-th row in rowid order.
// The program keeps nothing else in the file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace yjx {

inline constexpr char kHistoryFileName[] = "History.dat";
// Far beyond any real remark, in GBK bytes; a longer one is refused rather than cut.
inline constexpr qsizetype kLongestRemark = 1024;

// The columns' names in the file.
namespace field {
inline constexpr char id[] = "id";
inline constexpr char 备注名称[] = "备注名称";
inline constexpr char 公司名称[] = "公司名称";
inline constexpr char 公司代码[] = "公司代码";
inline constexpr char 快递单号[] = "快递单号";
inline constexpr char 查询时间[] = "查询时间";
}  // namespace field

// One kept query.
struct HistoryRecord {
    qint64 key = 0;  // the row's rowid: stays with the record while others come and go
    QString 备注名称;
    QString 公司名称;
    QString 公司代码;
    QString 快递单号;
    QString 查询时间;
    // 快递单号 exactly as the file holds it, even bytes that are not UTF-8: what a delete matches.
    // Null when the file holds NULL there.
    QByteArray storedNumber = {};
};

// How long a call waits for another program that holds the file's lock.
enum class LockWait {
    None,    // painting and screen readers: what cannot be read now shows empty
    Action,  // a user's action: at most a second, then it fails
};

// What went wrong with the last call that failed.
enum class HistoryError {
    None,
    Failed,     // the file refused or could not be read (locked, read-only, damaged): see Reason()
    WrongType,  // a text field holds something other than text: the file is damaged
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
    // table's columns and renumbers the records. False, with the file left exactly as it was, for a
    // missing file, one that is no database or is damaged, and a `records` table that lacks one of the
    // six fields, declares one with an unfitting type (`id` numeric, the others text), makes `id` the
    // row key, or has no rowid. Other columns are the file's own and are left alone. With `keys`,
    // also gives the keys the numbering read, as Renumber does, so that nothing reads them again.
    bool Open(const QString& path, std::optional<QList<qint64>>* keys = nullptr);
    bool IsOpen() const;

    HistoryError Error() const;
    // SQLite's message, or why the file was refused; for the log, never shown.
    QString Reason() const;
    // After a WrongType: the field that holds something other than text.
    QString DamagedField() const;

    // Writes n into `id` of record n, in one transaction, for the records that do not hold it yet.
    // With `keys`, also gives the keys of all records in record order as it read them, even when the
    // numbers could not be written (a read-only file); nothing when the records could not be read.
    bool Renumber(std::optional<QList<qint64>>* keys = nullptr);
    // The keys of all records in record order; nothing when the file cannot be read.
    std::optional<QList<qint64>> Keys(LockWait wait = LockWait::Action);
    // The record with this key; nothing when it is gone (Error() is None) or cannot be read (Error()
    // says why). With `shownCharacters`, each text holds at most that many characters plus one, so
    // that a repaint never converts or keeps a huge stored text whole; storedNumber is then empty.
    std::optional<HistoryRecord> Read(qint64 key, LockWait wait, int shownCharacters = -1);
    // Whether a record holds exactly this number; nothing when the file cannot be read.
    std::optional<bool> Contains(const QString& number);
    // Appends the record (its key and id are ignored: id is 0 until the next renumbering); fills the
    // fields by name, leaving the file's own columns to their defaults.
    bool Add(const HistoryRecord& record);
    // Removes the record with record.key while its 快递单号 still holds record.storedNumber; false
    // when it is gone or changed (Error() is None), or the file refused.
    bool Remove(const HistoryRecord& record);
    bool Clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace yjx
