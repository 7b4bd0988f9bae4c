#pragma once
// AccountStore on SQLite: WAL journal, prepared statements only, schema versioned by
// PRAGMA user_version with ordered migrations, busy timeout. Every write is one transaction
// and returns only after COMMIT, so it may be acknowledged then.
// Durability: synchronous=NORMAL by default. In WAL mode a committed transaction is in the
// WAL file (the OS holds it) before COMMIT returns, so killing the process loses nothing
// acknowledged; only a power cut or kernel crash can lose the last commits. fullSync=true
// (synchronous=FULL, an fsync per commit) closes that gap at the cost of throughput.
// Single-threaded (one connection), like the core.

#include <memory>
#include <string>
#include <variant>

#include "server/core/account_store.h"

namespace zx::server {

struct SqliteOptions {
  int busyTimeoutMs = 5000;
  bool fullSync = false;
  // The caller knows a database was here before: an empty one is then an error, not a start
  // from nothing.
  bool expectSchema = false;
};

// Opens (creating and migrating when needed) the database file at `path`, after SQLite's
// quick integrity check passed. On failure: the reason, e.g. a damaged file, a newer schema
// than this program knows, or missing tables.
std::variant<std::unique_ptr<AccountStore>, std::string> openSqliteStore(
    const std::string& path, const SqliteOptions& options = {});

// The schema version this program writes.
int sqliteSchemaVersion();

}  // namespace zx::server
