#pragma once
// AccountStore on PostgreSQL for servers past one machine. Every operation is one round trip:
// a single statement, or a call of a server-side function the migrations install, run in
// autocommit so that the statement is the transaction. Writes that depend on a player's
// state first lock that player's account row, so nodes sharing the database serialise on it
// as SQLite's single writer does.
// Durability: a write is acknowledged once COMMIT returned, under the session's
// synchronous_commit (the server's setting unless the connection string's options set one):
// with "on" (PostgreSQL's default) it is flushed to the server's disk first; with "off" a
// crash of the PostgreSQL server (not of this process) may lose the last ~0.6 s of them.
// Thread-safe: each call borrows a connection of the pool.

#include <memory>
#include <string>
#include <variant>

#include "server/core/account_store.h"

namespace zx::server {

struct PostgresOptions {
  std::size_t poolSize = 1;  // connections at most; one per thread that calls the store
  // After a failed connection attempt, calls fail at once for this long instead of waiting on
  // the network each time.
  int reconnectPauseMs = 1000;
};

// Connects (the first connection of the pool, so an unreachable server fails here) and
// migrates the schema. `connection` is a postgresql:// URI or key=value text; the reason on
// failure never contains it.
std::variant<std::unique_ptr<AccountStore>, std::string> openPostgresStore(
    const std::string& connection, const PostgresOptions& options = {});

// The schema version this program writes.
int postgresSchemaVersion();

}  // namespace zx::server
