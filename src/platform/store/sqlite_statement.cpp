#include "platform/store/sqlite_statement.h"

#include <sqlite3.h>

namespace yjx {

void StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

ResetOnExit::~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Transaction::Transaction(sqlite3* db) : db_(db), began_(Exec(db, "BEGIN")) {}

Transaction::~Transaction() {
    if (began_ && !sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
}

bool Transaction::Commit() {
    if (!began_) return false;
    // A refused commit stays open for the destructor to roll back, after the caller has read why.
    const bool committed = Exec(db_, "COMMIT");
    if (committed) began_ = false;
    return committed;
}

}  // namespace yjx
