#include "support/sql_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>

#include "history/history_schema.h"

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
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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

std::string IntegrityCheck(const std::string& path) {
    return QuerySql(path, "PRAGMA integrity_check");
}

void MakeHistoryFile(const std::string& path) {
    ASSERT_TRUE(CreateHistoryFile(path)) << path;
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
