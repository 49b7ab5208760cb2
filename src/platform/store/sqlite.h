// The program's only door to SQLite: a connection, its statements and its transactions, kept thin.
// Texts go in and out as UTF-8. A statement holds the file's read lock from its first step until it
// is done, reset or gone.
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace yjx::sql {

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Read-write, or read-only when the file is write-protected; `create` makes a missing file.
    bool Open(const QString& path, bool create = false);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    bool ReadOnly() const;

    // How long a statement waits for another program's lock before it fails; 0 fails at once.
    void SetBusyTimeout(int ms);
    bool Exec(const char* sql);
    // SQLite's message for the last failure.
    QString LastError() const;
    // Whether the last failure was the file's content rather than a lock, a permission or the disk.
    bool Damaged() const;
    qint64 Changes() const;
    qint64 LastInsertRowid() const;

private:
    friend class Statement;
    friend class Transaction;
    sqlite3* db_ = nullptr;
    QString openError_;
};

enum class Type { Integer, Float, Text, Blob, Null };

class Statement {
public:
    enum Result { Row, Done, Failed };

    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return stmt_ != nullptr; }
    void BindInt64(int index, qint64 value);
    void BindText(int index, const QString& text);
    // The bytes as a text, unchecked, so that a text that is not UTF-8 can be matched as stored; a
    // null array binds NULL.
    void BindTextBytes(int index, const QByteArray& bytes);
    void BindNull(int index);

    Result Step();
    void Reset();

    Type TypeAt(int column) const;
    qint64 Int64(int column) const;
    double Double(int column) const;
    QString Text(int column) const;
    // The value as text bytes, exactly as stored when the file is UTF-8; null for NULL.
    QByteArray TextBytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back whatever was not committed when it goes.
class Transaction {
public:
    enum Kind { Deferred, Immediate };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began_; }
    bool Commit();

private:
    Database& db_;
    bool began_;
    bool committed_ = false;
};

}  // namespace yjx::sql
