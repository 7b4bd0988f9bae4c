/*
 * Turns an operator's connection text into a libpq connection string and runs SQL over it,
 * wrapping what libpq returns in owning types. parseTarget makes the string that Conn::connect
 * takes. Param values pass through Wire into the arrays libpq expects, and each statement's
 * outcome comes back as a Result that frees its PGresult. Failures are reported as values, not
 * thrown: a reason string from parseTarget and connect, a Result whose ok() is false from the
 * rest. The exec methods need an earlier connect. Conn does no locking of its own, so one thread
 * may use it at a time.
 */
#include "server/store/pg_conn.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace zx::server::pg {

namespace {

// Set unless the operator's text names them: a store that cannot be reached must fail in
// seconds, and a dead peer must be noticed rather than waited on forever.
const std::map<std::string, std::string>& connectDefaults() {
  // Units differ between the entries: connect_timeout and the keepalive times are in seconds,
  // tcp_user_timeout in milliseconds, so 15000 lets sent data go unacknowledged for 15 seconds.
  static const std::map<std::string, std::string> defaults = {
      {"connect_timeout", "5"},
      {"keepalives", "1"},
      {"keepalives_idle", "10"},
      {"keepalives_interval", "5"},
      {"keepalives_count", "3"},
      {"tcp_user_timeout", "15000"},
      {"application_name", "zandorix-server"},
  };
  return defaults;
}

// A key=value value in single quotes, with \ and ' escaped.
std::string quoted(const std::string& value) {
  std::string out = "'";
  for (char ch : value) {
    // Without the backslash a quote inside a password would end the value early and the rest would
    // be read as further options. For example a'b\c becomes 'a\'b\\c'.
    if (ch == '\\' || ch == '\'') out += '\\';
    out += ch;
  }
  return out + "'";
}

}  // namespace

// Parses the text into a sorted map, adds the defaults, and rebuilds it, so a URI also comes out
// in key=value form. The password ends up in conninfo but not in where, which is put together from
// host, port, database and user alone.
std::variant<Target, std::string> parseTarget(const std::string& text) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
  // libpq's message may quote part of the text, which may be the password.
  PQfreemem(error);
  if (!options) return std::string("not a valid PostgreSQL connection string");
  std::map<std::string, std::string> given;
  // The array ends at an entry with a null keyword. An option that is absent or empty is left out
  // of the map, so "connect_timeout=" still gets the default of 5.
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val) given[o->keyword] = o->val;
  // The map holds copies of the strings, so the options can go before it is used.
  PQconninfoFree(options);
  // try_emplace leaves an existing key alone, which is how the operator's own setting wins over
  // the default.
  for (const auto& [key, value] : connectDefaults()) given.try_emplace(key, value);
  Target target;
  for (const auto& [key, value] : given) {
    if (!target.conninfo.empty()) target.conninfo += ' ';
    target.conninfo += key + "=" + quoted(value);
  }
  const auto field = [&](const char* key, const char* fallback) {
    auto it = given.find(key);
    return it == given.end() ? std::string(fallback) : it->second;
  };
  // A host name is preferred for the log even when hostaddr is given too.
  const std::string host = given.count("host") ? given["host"] : field("hostaddr", "localhost");
  // The database falls back to the user name, as libpq itself does. "host=db user=app" gives
  // db:5432/app.
  target.where =
      host + ":" + field("port", "5432") + "/" + field("dbname", field("user", "").c_str());
  return target;
}

// Sent in binary format with an explicit length. The raw bytes are the binary form of both text
// and bytea, so one helper serves both column types.
Param text(std::string_view value) { return Param{std::string(value), true}; }
Param number(std::int64_t value) { return Param{std::to_string(value), false}; }
Param boolean(bool value) { return Param{value ? "true" : "false", false}; }
// Sent as text because the binary form of jsonb needs a version byte in front. Valid JSON holds no
// raw NUL, so the text format cuts nothing off.
Param json(std::string value) { return Param{std::move(value), false}; }

// A missing result counts as failure, as does any status but the two for a completed command.
bool Result::ok() const {
  if (!r_) return false;
  const auto s = PQresultStatus(r_.get());
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Empty when there is no result or the error carries no code, which can happen when libpq itself
// raised it, for instance on a lost connection.
std::string Result::sqlstate() const {
  const char* s = r_ ? PQresultErrorField(r_.get(), PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

std::string Result::message() const {
  const char* s = r_ ? PQresultErrorField(r_.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  return s ? s : "no result";
}

// The length comes from libpq, not from a terminator. SQL NULL reads as an empty string, so a
// caller that must tell the two apart asks isNull first. The row and column must exist.
std::string Result::text(int row, int col) const {
  return std::string(PQgetvalue(r_.get(), row, col),
                     static_cast<std::size_t>(PQgetlength(r_.get(), row, col)));
}

// Starts from 0 and keeps it when the field is NULL, does not start with a number or does not fit
// 64 bits. Parsing stops at the first character that is no digit, so "12.5" gives 12.
std::int64_t Result::integer(int row, int col) const {
  const char* p = PQgetvalue(r_.get(), row, col);
  std::int64_t v = 0;
  std::from_chars(p, p + PQgetlength(r_.get(), row, col), v);
  return v;
}

Conn::~Conn() {
  if (c_) PQfinish(c_);
}

// Can be called again on the same object: the old connection is closed first. After a failure the
// handle is kept, so that lastError can read the reason from it and alive() answers false.
std::string Conn::connect(const std::string& conninfo) {
  if (c_) PQfinish(c_);
  // Prepared statements live in the server's session and end with it. A name left here would make
  // execPrepared skip the prepare and run a statement the new session does not know.
  prepared_.clear();
  c_ = PQconnectdb(conninfo.c_str());
  if (!c_) return "out of memory";
  if (PQstatus(c_) != CONNECTION_OK) return lastError();
  // Notices ("already exists, skipping") would go to standard error.
  PQsetNoticeProcessor(
      c_, [](void*, const char*) {}, nullptr);
  return {};
}

// Flattens libpq's message to one line, since Pool::open writes it into a single log field.
// Trailing newlines and spaces go first, then inner newlines and tabs become spaces.
std::string Conn::lastError() const {
  if (!c_) return "not connected";
  std::string e = PQerrorMessage(c_);
  while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
  std::replace(e.begin(), e.end(), '\n', ' ');
  std::replace(e.begin(), e.end(), '\t', ' ');
  return e;
}

// PQexec accepts several statements in one string, which the parameterised calls below do not. It
// stops at the first failing one and returns the result of the last one run.
Result Conn::execFixed(const char* sql) { return Result(PQexec(c_, sql)); }

namespace {
// The parallel arrays PQexecParams and PQexecPrepared take. The pointers lead into the strings of
// params, so that vector must stay alive and unchanged until the call returns.
struct Wire {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  explicit Wire(const std::vector<Param>& params) {
    for (const Param& p : params) {
      values.push_back(p.value.c_str());
      // libpq needs the length for binary values and ignores it for text ones, which it reads up
      // to the terminator c_str() supplies.
      lengths.push_back(static_cast<int>(p.value.size()));
      formats.push_back(p.binary ? 1 : 0);
    }
  }
};
}  // namespace

// The null type list lets the server infer each parameter's type from the SQL, so a binary
// parameter must stand where text or bytea is expected. The final 0 asks for results as text,
// which Result::integer and Result::boolean rely on.
Result Conn::exec(const char* sql, const std::vector<Param>& params) {
  const Wire w(params);
  return Result(PQexecParams(c_, sql, static_cast<int>(params.size()), nullptr, w.values.data(),
                             w.lengths.data(), w.formats.data(), 0));
}

// The first use of a name on a connection costs two round trips, later ones a single one. The name
// alone decides whether to prepare: different SQL under a name already used would run the earlier
// statement.
Result Conn::execPrepared(const std::string& name, const char* sql,
                          const std::vector<Param>& params) {
  if (std::find(prepared_.begin(), prepared_.end(), name) == prepared_.end()) {
    Result made(PQprepare(c_, name.c_str(), sql, static_cast<int>(params.size()), nullptr));
    // The name is not recorded on failure, so the next call tries to prepare again.
    if (!made.ok()) return made;
    prepared_.push_back(name);
  }
  const Wire w(params);
  return Result(PQexecPrepared(c_, name.c_str(), static_cast<int>(params.size()), w.values.data(),
                               w.lengths.data(), w.formats.data(), 0));
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned: a byte of 0x80 or more in a signed char would be negative and index outside
  // the digits.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Accepts both letter cases. An empty input also gives an empty string, so a caller cannot tell it
// from malformed text by the result.
std::string unhex(std::string_view text) {
  const auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2) return {};
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return {};
    // For "4f", hi is 4 and lo is 15, giving 4 * 16 + 15 = 79, the letter O.
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace zx::server::pg
