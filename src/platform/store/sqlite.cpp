#include "platform/store/sqlite.h"

#include <sqlite3.h>

#include <QFile>

namespace yjx::sql {

Database::~Database() {
    Close();
}

bool Database::Open(const QString& path, bool create) {
    Close();
#ifdef _WIN32
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    // One thread uses a connection, so SQLite's own mutexes are only overhead.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        Close();
        return false;
    }
    openError_.clear();
    return true;
}

void Database::Close() {
    // Every statement is gone by now: each lives within one call.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::SetBusyTimeout(int ms) {
    if (db_) sqlite3_busy_timeout(db_, ms);
}

bool Database::Exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString Database::LastError() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : openError_;
}

bool Database::Damaged() const {
    const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_OK;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool Database::Locked() const {
    const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_OK;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

qint64 Database::Changes() const {
    return db_ ? sqlite3_changes64(db_) : 0;
}

qint64 Database::LastInsertRowid() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

Statement::Statement(Database& db, const char* sql) {
    if (db.db_ && sqlite3_prepare_v2(db.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::BindInt64(int index, qint64 value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::BindText(int index, const QString& text) {
    // A null text is the empty text, never NULL.
    const QByteArray bytes = text.isNull() ? QByteArray("") : text.toUtf8();
    sqlite3_bind_text64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::BindBlob(int index, const QByteArray& bytes) {
    if (bytes.isNull()) {
        sqlite3_bind_null(stmt_, index);
        return;
    }
    // Never a null pointer, which would bind NULL in place of an empty value.
    sqlite3_bind_blob64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                        SQLITE_TRANSIENT);
}

Statement::Result Statement::Step() {
    if (!stmt_) return Failed;
    switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW:
            return Row;
        case SQLITE_DONE:
            return Done;
        default:
            return Failed;
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
}

Type Statement::TypeAt(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return Type::Integer;
        case SQLITE_FLOAT:
            return Type::Float;
        case SQLITE_TEXT:
            return Type::Text;
        case SQLITE_BLOB:
            return Type::Blob;
        default:
            return Type::Null;
    }
}

qint64 Statement::Int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Double(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

QByteArray Statement::TextBytes(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArray(text, sqlite3_column_bytes(stmt_, column)) : QByteArray("");
}

QByteArray Statement::Blob(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return {};
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(stmt_, column)) : QByteArray("");
}

Transaction::Transaction(Database& db) : db_(db), began_(db.Exec("BEGIN")) {}

Transaction::~Transaction() {
    if (began_ && !committed_ && !sqlite3_get_autocommit(db_.db_)) db_.Exec("ROLLBACK");
}

bool Transaction::Commit() {
    // A refused commit stays open for the destructor to roll back, once the caller has read why.
    if (began_ && !committed_) committed_ = db_.Exec("COMMIT");
    return committed_;
}

}  // namespace yjx::sql
