#pragma once
// Thin RAII layer over libpq: a connection, results, and statements whose text parameters
// travel in binary form (raw bytes, so nothing is cut at a NUL byte) and whose numbers travel
// as decimal text. Internal to the store.

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zx::server::pg {

// Where to connect: the full connection string (a secret: it may hold a password) and what may
// be logged of it.
struct Target {
  std::string conninfo;
  std::string where;  // host:port/database
};

// Accepts a postgresql:// URI or key=value text; fills in timeouts and keepalives the text does
// not set. The error never repeats the text.
std::variant<Target, std::string> parseTarget(const std::string& text);

struct Param {
  std::string value;
  bool binary = true;
};
Param text(std::string_view value);
Param number(std::int64_t value);
Param boolean(bool value);
Param json(std::string value);  // JSON text, for $n::jsonb

class Result {
 public:
  explicit Result(PGresult* r = nullptr) : r_(r, &PQclear) {}
  bool ok() const;  // the command completed (with or without rows)
  std::string sqlstate() const;
  std::string message() const;  // the primary message only (details may hold values)
  int rows() const { return r_ ? PQntuples(r_.get()) : 0; }
  bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
  std::string text(int row, int col) const;
  std::int64_t integer(int row, int col) const;
  bool boolean(int row, int col) const { return text(row, col) == "t"; }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> r_;
};

class Conn {
 public:
  Conn() = default;
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  // Empty on success, else libpq's reason (which names host and user, never the password).
  std::string connect(const std::string& conninfo);
  bool alive() const { return c_ && PQstatus(c_) == CONNECTION_OK; }
  // Fixed SQL text, possibly several statements (schema); never text built from input.
  Result execFixed(const char* sql);
  // One round trip: parse, bind and run `sql` with `params`.
  Result exec(const char* sql, const std::vector<Param>& params);
  // The same through a statement prepared once per connection under `name`.
  Result execPrepared(const std::string& name, const char* sql, const std::vector<Param>& params);
  std::string lastError() const;

 private:
  PGconn* c_ = nullptr;
  std::vector<std::string> prepared_;
};

std::string hex(std::string_view bytes);
// Empty when `text` is not hex.
std::string unhex(std::string_view text);

}  // namespace zx::server::pg
