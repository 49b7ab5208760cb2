#include "support/sql_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <QDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "history/history_repository.h"

namespace yjx::test {

void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string QuerySql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    // Read-write, so that a journal left by a killed writer is rolled back as any writer would.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    } else {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (const auto* text = sqlite3_column_text(stmt, 0)) result = reinterpret_cast<const char*>(text);
        } else if (rc != SQLITE_DONE) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

QList<qint64> RecordKeys(const std::string& path) {
    QList<qint64> keys;
    const QString all = QString::fromStdString(
        QuerySql(path, "SELECT group_concat(rowid) FROM (SELECT rowid FROM records ORDER BY rowid)"));
    for (const QString& key : all.split(',', Qt::SkipEmptyParts)) keys.append(key.toLongLong());
    return keys;
}

std::string IntegrityCheck(const std::string& path) {
    return QuerySql(path, "PRAGMA integrity_check");
}

bool OpenedReadOnly(const std::string& path, const std::function<void()>& f) {
    namespace fs = std::filesystem;
    // On Windows this sets the read-only attribute, which binds every user.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifdef _WIN32
    // Wine keeps the attribute in the file's mode bits, which root writes through. There the file
    // is held open without sharing writes while `f` opens it, which Wine does enforce.
    const std::wstring name = QString::fromStdString(path).toStdWString();
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (HANDLE writer = CreateFileW(name.c_str(), GENERIC_WRITE, all, nullptr, OPEN_EXISTING, 0, nullptr);
        writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
        held = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (held == INVALID_HANDLE_VALUE) return false;
    }
    f();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    return true;
#else
    if (geteuid() != 0) {
        f();
        return true;
    }
    fs::permissions(fs::path(path).parent_path(), fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    if (seteuid(65534) != 0) return false;
    f();
    if (seteuid(0) != 0) std::abort();  // the rest of the run would go wrong in odd ways
    return true;
#endif
}

LockedFile::LockedFile(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
}

LockedFile::~LockedFile() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

WritingFile::WritingFile(const std::string& path, const std::string& change) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, ("BEGIN IMMEDIATE; " + change).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
}

WritingFile::~WritingFile() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void WritingFile::Commit() {
    EXPECT_EQ(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void MakeHistoryFile(const std::string& path) {
    ASSERT_TRUE(HistoryRepository::Create(QString::fromStdString(path))) << path;
}

namespace {

// The system's VFS under another name, sleeping through it and counting. The copy keeps the
// original's app data, which its functions read.
sqlite3_vfs* original = nullptr;
sqlite3_vfs counting{};
std::atomic<int> sleeps{0};

int CountedSleep(sqlite3_vfs*, int microseconds) {
    ++sleeps;
    return original->xSleep(original, microseconds);
}

}  // namespace

LockWaitCounter::LockWaitCounter() {
    original = sqlite3_vfs_find(nullptr);
    counting = *original;
    counting.pNext = nullptr;
    counting.zName = "yjx-counting";
    counting.xSleep = CountedSleep;
    sleeps = 0;
    EXPECT_EQ(sqlite3_vfs_register(&counting, 1), SQLITE_OK);
}

LockWaitCounter::~LockWaitCounter() {
    sqlite3_vfs_unregister(&counting);
    sqlite3_vfs_register(original, 1);
}

int LockWaitCounter::Sleeps() const {
    return sleeps;
}

TempCwd::TempCwd() : previous_(QDir::currentPath()) {
    EXPECT_TRUE(dir_.isValid());
    QDir::setCurrent(dir_.path());
}

TempCwd::~TempCwd() {
    QDir::setCurrent(previous_);
}

std::string TempCwd::Path(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
}

}  // namespace yjx::test
