/*
 * Turns a text setting into an open AccountStore: the prefix decides the kind, and the matching
 * backend is then opened with its own options.
 */
#include "server/store/store_choice.h"

namespace zx::server {

std::variant<StoreChoice, std::string> parseStoreChoice(const std::string& text) {
  if (text.rfind("sqlite:", 0) == 0) {
    if (text.size() == 7) return std::string("sqlite: needs a file path");
    return StoreChoice{StoreChoice::Kind::Sqlite, text.substr(7)};
  }
  // The connection string is kept whole, prefix included, unlike "sqlite:a.db", which becomes
  // "a.db".
  if (text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0)
    return StoreChoice{StoreChoice::Kind::Postgres, text};
  return std::string("expected sqlite:PATH or postgresql://...");
}

std::variant<std::unique_ptr<AccountStore>, std::string> openStore(
    const StoreChoice& choice, const SqliteOptions& sqlite, const PostgresOptions& postgres) {
  if (choice.kind == StoreChoice::Kind::Postgres)
    return openPostgresStore(choice.location, postgres);
  return openSqliteStore(choice.location, sqlite);
}

}  // namespace zx::server
