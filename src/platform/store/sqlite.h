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

    // How long a statement waits for another program's lock before it fails; 0 fails at once.
    void SetBusyTimeout(int ms);
    bool Exec(const char* sql);
    // SQLite's message for the last failure.
    QString LastError() const;
    // Whether the last failure was the file's content rather than a lock, a permission or the disk.
    bool Damaged() const;
    // Whether the last failure was another program holding the file's lock.
    bool Locked() const;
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

    void BindInt64(int index, qint64 value);
    void BindText(int index, const QString& text);
    // A null array binds NULL.
    void BindBlob(int index, const QByteArray& bytes);

    Result Step();
    void Reset();

    Type TypeAt(int column) const;
    qint64 Int64(int column) const;
    double Double(int column) const;
    QString Text(int column) const;
    // The value as UTF-8 bytes; null for NULL.
    QByteArray TextBytes(int column) const;
    // The value's bytes (a text's in the file's own encoding); null for NULL.
    QByteArray Blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Takes the file's locks as its statements need them, and rolls back whatever was not committed
// when it goes.
class Transaction {
public:
    explicit Transaction(Database& db);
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
