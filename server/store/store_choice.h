#pragma once
// Which store a server uses: "sqlite:PATH" or a postgresql:// (postgres://) connection string.

#include <memory>
#include <string>
#include <variant>

#include "server/core/account_store.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"

namespace zx::server {

struct StoreChoice {
  enum class Kind { Sqlite, Postgres } kind = Kind::Sqlite;
  std::string location;  // the file, or the connection string (a secret: never log it)
};

// The reason never repeats `text`, which may hold a password.
std::variant<StoreChoice, std::string> parseStoreChoice(const std::string& text);

std::variant<std::unique_ptr<AccountStore>, std::string> openStore(const StoreChoice& choice,
                                                                   const SqliteOptions& sqlite,
                                                                   const PostgresOptions& postgres);

}  // namespace zx::server
