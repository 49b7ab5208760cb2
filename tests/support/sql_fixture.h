// Test fixtures that build History.dat files the way other tools would: with plain SQL.
#pragma once

#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <string>

struct sqlite3;

namespace yjx::test {

// Runs SQL against a file (created if missing); fails the test on an SQL error.
void RunSql(const std::string& path, const std::string& sql);
// One value by SQL, as text ("" for NULL); fails the test on an SQL error.
std::string QuerySql(const std::string& path, const std::string& sql);
// The rowids of `records` in record order, as another program reads them.
QList<qint64> RecordKeys(const std::string& path);
// The file's bytes, to show it was left as it was.
std::string FileBytes(const std::string& path);
// "PRAGMA integrity_check" result.
std::string IntegrityCheck(const std::string& path);

// The program's own schema, created by the program's own code (HistoryRepository::Create).
void MakeHistoryFile(const std::string& path);

// Makes the file read-only and runs `f` as an unprivileged user when running as root, who would
// otherwise write through any permission bits (under Wine, where that is no Windows user, the file
// is held against writers while `f` runs). A database opened inside `f` stays read-only.
// Returns false when the switch was not possible.
bool OpenedReadOnly(const std::string& path, const std::function<void()>& f);

// Holds the file's write lock, as another program in the middle of a change would.
class LockedFile {
public:
    explicit LockedFile(const std::string& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// Another program in the middle of a change it has not committed yet: it holds the write lock,
// and others may still read the file as it was.
class WritingFile {
public:
    explicit WritingFile(const std::string& path, const std::string& change);
    ~WritingFile();
    WritingFile(const WritingFile&) = delete;
    WritingFile& operator=(const WritingFile&) = delete;

    void Commit();

private:
    sqlite3* db_ = nullptr;
};

// While it lives, every SQLite connection opened in this process counts the times it sleeps waiting
// for another program's lock (its busy timeout): a read that never waits never sleeps.
class LockWaitCounter {
public:
    LockWaitCounter();
    ~LockWaitCounter();
    LockWaitCounter(const LockWaitCounter&) = delete;
    LockWaitCounter& operator=(const LockWaitCounter&) = delete;

    int Sleeps() const;
};

// A temporary folder that is also the current directory while it lives.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    std::string Path(const std::string& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace yjx::test
