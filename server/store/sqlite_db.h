#pragma once
// Thin RAII layer over the SQLite C API: a connection, prepared statements with bound
// parameters, and a transaction guard that rolls back unless committed. Internal to the store.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zx::server::sql {

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  // 0 on success, else the SQLite result code (message in `error`).
  int open(const std::string& path, std::string& error);
  // Runs fixed SQL text (schema, pragmas); never text built from input.
  int execFixed(const char* sql, std::string& error);
  sqlite3* get() const { return db_; }
  std::string lastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt() = default;
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  int prepare(Db& db, const char* sql);
  // Resets and clears bindings; call before binding a new use.
  Stmt& reset();
  // Ends a use that stopped at a row, so the statement holds no read snapshot open (which
  // would keep the WAL from being checkpointed).
  void finish() { sqlite3_reset(stmt_); }
  Stmt& bind(int index, std::string_view text);
  Stmt& bind(int index, std::int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  std::string text(int column) const;
  std::int64_t integer(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on creation; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  bool begun() const { return begun_; }
  bool commit();

 private:
  Db& db_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace zx::server::sql
