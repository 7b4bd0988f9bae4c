/*
 * Wraps SQLite calls so that handles are released by destructors. A Db is opened first, statements
 * are prepared on it, then reset, bound, stepped and read; a Transaction runs its BEGIN, COMMIT
 * and ROLLBACK through execFixed.
 */
#include "server/store/sqlite_db.h"

namespace zx::server::sql {

Db::~Db() {
  // The v2 close waits for unfinalized statements, so a Stmt may outlive its Db.
  if (db_) sqlite3_close_v2(db_);
}

int Db::open(const std::string& path, std::string& error) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open usually still leaves a handle, which holds the message and is closed by the
  // destructor.
  if (rc != SQLITE_OK) error = lastError();
  return rc;
}

int Db::execFixed(const char* sql, std::string& error) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) error = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return rc;
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

int Stmt::prepare(Db& db, const char* sql) {
  return sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
}

Stmt& Stmt::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps bound values; cleared parameters read as NULL.
  sqlite3_clear_bindings(stmt_);
  return *this;
}

Stmt& Stmt::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may die before step().
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

int Stmt::step() { return sqlite3_step(stmt_); }

std::string Stmt::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A NULL column gives an empty string.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::int64_t Stmt::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

Transaction::Transaction(Db& db) : db_(db) {
  std::string ignored;
  begun_ = db_.execFixed("BEGIN IMMEDIATE", ignored) == SQLITE_OK;
}

Transaction::~Transaction() {
  if (begun_ && !done_) {
    std::string ignored;
    db_.execFixed("ROLLBACK", ignored);
  }
}

bool Transaction::commit() {
  std::string ignored;
  if (!begun_ || done_) return false;
  // After a failed COMMIT done_ stays false, so the destructor still rolls back.
  done_ = db_.execFixed("COMMIT", ignored) == SQLITE_OK;
  return done_;
}

}  // namespace zx::server::sql
