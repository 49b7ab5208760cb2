// Owners of SQLite handles: prepared statements that are reset after each use, and transactions
// that roll back unless committed.
#pragma once

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace yjx {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Kept prepared for the life of the connection; null when SQLite refuses the text.
Statement Prepare(sqlite3* db, const std::string& sql);

bool Exec(sqlite3* db, const char* sql);

// A name as an SQL identifier, whatever characters it holds.
std::string Quoted(const std::string& name);

// Resets a statement and clears its bindings when the step that used it is done, whichever way it
// ends, so that no read lock outlives the call.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    ~ResetOnExit();
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// BEGIN at construction; whatever was not committed is rolled back when it goes.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began_; }
    // False when the file refused the commit; the changes are rolled back when the transaction goes.
    bool Commit();

private:
    sqlite3* db_;
    bool began_;
};

}  // namespace yjx
