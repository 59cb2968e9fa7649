// SQLite connection and prepared statements with errors turned into exceptions.
#include "headend/store/Database.h"

#include <sqlite3.h>

namespace headend {

// A length of -1 makes SQLite read the SQL up to its terminating NUL; on failure the message comes
// from the connection.
Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db_));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be gone before step
// runs; the explicit size keeps embedded NUL bytes.
Statement& Statement::bind(int index, const std::string& value) {
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw DatabaseError(std::string("bind: ") + sqlite3_errmsg(db_));
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        throw DatabaseError(std::string("bind: ") + sqlite3_errmsg(db_));
    return *this;
}

// Any result other than a row or completion, including a lock still held after the busy timeout,
// becomes an exception.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_));
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    // A NULL column gives an empty string, the same as empty text; the length comes from the
    // column, so embedded NUL bytes survive.
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
}

Database::Database(const std::filesystem::path& file) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message and must be closed;
        // a null handle means allocation failed.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DatabaseError(file.string() + ": " + why);
    }
    // Waits up to 5 seconds for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(db_, 5000);
    // Write-ahead logging lets readers go on while a write is in progress.
    exec("PRAGMA journal_mode=WAL");
    // SQLite leaves foreign key checks off on each new connection, so this connection turns them
    // on.
    exec("PRAGMA foreign_keys=ON");
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's allocation.
        const std::string why = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(why);
    }
}

int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

}  // namespace headend
