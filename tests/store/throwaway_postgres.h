#pragma once
// A PostgreSQL server of its own for the store tests and benchmarks: initdb into a temporary
// folder, then postgres on a free loopback port with its socket in that folder, run as
// `nobody` when we are root (postgres refuses root). Tuned for speed, not safety: fsync and
// full-page writes are off, which is acceptable only because the data is thrown away.
// Stopped (fast shutdown) and removed when the object goes.

#include <sys/types.h>

#include <memory>
#include <string>
#include <variant>

#include "server/core/account_store.h"

namespace zx::testing {

class ThrowawayPostgres {
 public:
  // The server, or why there is none (no PostgreSQL binaries, a failed start).
  // `durable` keeps fsync and full-page writes on, for measuring commits as a real server
  // makes them.
  static std::variant<std::unique_ptr<ThrowawayPostgres>, std::string> start(bool durable = false);
  ~ThrowawayPostgres();
  ThrowawayPostgres(const ThrowawayPostgres&) = delete;
  ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

  // key=value connection text for a database user with a password, over TCP; `schema` (made
  // on demand by makeSchema) becomes the search path when not empty; `settings` are further
  // "-c name=value" session settings.
  std::string conninfo(const std::string& schema = "", const std::string& settings = "") const;
  const std::string& password() const { return password_; }
  int port() const { return port_; }
  // A fresh, empty schema; empty on success, else the reason.
  std::string makeSchema(const std::string& name) const;
  // SIGKILL of the server and all its backends, as a machine crash would leave it (with
  // `durable`, every commit it acknowledged is on disk).
  void crash();
  // Starts it again on the same data and port after crash(): empty once it answers (after
  // its crash recovery), else the reason.
  std::string restart();

 private:
  ThrowawayPostgres() = default;
  bool launch();
  std::string bin_;
  bool durable_ = false;
  std::string dir_;
  std::string password_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A PostgreSQL store in a fresh schema of `pg`.
std::variant<std::unique_ptr<server::AccountStore>, std::string> openInFreshSchema(
    const ThrowawayPostgres& pg);

// One server for the whole test program, started on first use; nullptr (and the reason in
// `why`) when PostgreSQL is not installed or did not start.
ThrowawayPostgres* sharedPostgres(std::string* why = nullptr);
// Whether the PostgreSQL server programs are there at all.
bool postgresInstalled();

// In a test's body or SetUp: `var` = the shared server; without one the test is skipped when
// PostgreSQL is not installed and fails when it is but would not start.
#define ZX_SHARED_POSTGRES_OR_SKIP(var)                      \
  do {                                                       \
    std::string zxWhy;                                       \
    var = ::zx::testing::sharedPostgres(&zxWhy);             \
    if (!var && !::zx::testing::postgresInstalled())         \
      GTEST_SKIP() << "PostgreSQL cases skipped: " << zxWhy; \
    if (!var) FAIL() << zxWhy;                               \
  } while (false)

}  // namespace zx::testing
