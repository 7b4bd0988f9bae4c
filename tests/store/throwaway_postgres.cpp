/*
 * Runs a private PostgreSQL server as a child process and cleans up after it. start() fills a
 * temporary folder with initdb, then launch() spawns postgres and polls until it answers; crash()
 * and restart() work on that same folder and port, and the destructor stops the server before
 * deleting the folder. pid_ ties these together: it is positive while there is a server to stop,
 * and restart() refuses in that state. Tests that share one server keep apart by schema, which
 * makeSchema() creates and conninfo() selects.
 */
#include "tests/store/throwaway_postgres.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include "server/store/postgres_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zx::testing {

namespace {

namespace fs = std::filesystem;

// ZANDORIX_PG_BINDIR, else Debian's newest /usr/lib/postgresql/N/bin.
std::string findBinDir() {
  // Taken as it is, without looking for the programs. A variable set to nothing counts as not
  // installed, because callers test for an empty string.
  if (const char* dir = std::getenv("ZANDORIX_PG_BINDIR")) return dir;
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  // With the error code a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
    // Compared as numbers, so 16 beats 9, which the order of strings would get wrong.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) bestVersion = version, best = bin.string();
  }
  return best;
}

// The user a child process switches to; uid and gid count only when drop is set.
struct RunAs {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Only root switches user. Without a "nobody" entry the child stays root, initdb refuses to run,
// and start() reports that from the log.
RunAs whoRuns() {
  RunAs as;
  if (::geteuid() != 0) return as;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return as;
  as.drop = true;
  as.uid = pw->pw_uid;
  as.gid = pw->pw_gid;
  return as;
}

// Forks and execs `argv` as `as`, output to `log`; the child's pid or -1.
pid_t spawn(const std::vector<std::string>& argv, const RunAs& as, const std::string& log) {
  // Built before the fork, because the child of a program with several threads must not allocate
  // memory before exec. The pointers refer to the strings in argv, and execv needs the closing
  // null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Appending lets initdb and each start of the server share one log. The descriptor itself closes
  // on exec; its copies on 1 and 2 stay open.
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  if (as.drop && ::fchown(out, as.uid, as.gid) != 0) {
    ::close(out);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // its own group: a crash of the server takes its backends with it
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    // Groups go first: after setuid the process no longer has the right to change them. Exit code
    // 126 means this switch failed, 127 that the program could not be run.
    if (as.drop && (::setgroups(0, nullptr) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0))
      ::_exit(126);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);  // also here, so that no kill can come before the child's
  ::close(out);
  return pid;
}

// Blocks until the child ends. A child ended by a signal gives -1, so 0 alone means success.
int waitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 makes the kernel pick a free one, which getsockname reads back. The port is
// released before postgres binds it, so another process may get in between; start() therefore
// tries more than once. Returns 0 on failure.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// Only lower-case letters and digits, so it fits into key=value text, a URI and a password file
// without quoting.
std::string randomPassword() {
  std::random_device rd;
  std::string out = "pw";
  for (int i = 0; i < 24; ++i) out += "abcdefghijklmnopqrstuvwxyz0123456789"[rd() % 36];
  return out;
}

std::string tail(const std::string& file) {
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

}  // namespace

std::variant<std::unique_ptr<ThrowawayPostgres>, std::string> ThrowawayPostgres::start(
    bool durable) {
  const std::string bin = findBinDir();
  if (bin.empty())
    return std::string(
        "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; "
        "scripts/install-deps.sh installs it)");
  const RunAs as = whoRuns();
  std::string tmpl = (fs::temp_directory_path() / "zx-pg-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl is the real path from here on.
  if (!::mkdtemp(tmpl.data())) return std::string("cannot make a temporary folder");
  std::unique_ptr<ThrowawayPostgres> pg(new ThrowawayPostgres);
  // Set before anything else can fail: each early return below destroys pg, and its destructor
  // removes the folder named here.
  pg->dir_ = tmpl;
  pg->password_ = randomPassword();
  if (as.drop && ::chown(tmpl.c_str(), as.uid, as.gid) != 0)
    return std::string("cannot hand the temporary folder to nobody");
  const std::string pwfile = tmpl + "/pwfile", log = tmpl + "/log";
  // The temporary stream is closed at the end of the statement, so the file is complete when
  // initdb reads it.
  std::ofstream(pwfile) << pg->password_ << "\n";
  if (as.drop && ::chown(pwfile.c_str(), as.uid, as.gid) != 0)
    return std::string("cannot hand the password file to nobody");
  // Connections over TCP must give the password, which is what lets a test see a wrong one
  // refused.
  const pid_t init =
      spawn({bin + "/initdb", "-D", tmpl + "/data", "-U", "zx", "-E", "UTF8", "--locale=C",
             "--no-sync", "--auth-local=trust", "--auth-host=scram-sha-256", "--pwfile=" + pwfile},
            as, log);
  if (init < 0 || waitExit(init) != 0) return "initdb failed: " + tail(log);
  pg->bin_ = bin;
  pg->durable_ = durable;
  // Each try takes a new port but keeps the data folder, so initdb runs once.
  for (int tries = 0; tries < 3; ++tries) {
    pg->port_ = freeLoopbackPort();
    if (pg->launch()) return pg;
  }
  return "postgres did not start: " + tail(log);
}

// Needs bin_, dir_ and port_ to be set. After a failure pid_ is -1 again, so it may be called once
// more.
bool ThrowawayPostgres::launch() {
  const RunAs as = whoRuns();
  const bool durable = durable_;
  pid_ = spawn({bin_ + "/postgres", "-D", dir_ + "/data", "-p", std::to_string(port_), "-k", dir_,
                "-c", "listen_addresses=127.0.0.1", "-c", durable ? "fsync=on" : "fsync=off", "-c",
                durable ? "full_page_writes=on" : "full_page_writes=off", "-c",
                "shared_buffers=32MB", "-c", "max_connections=50", "-c", "logging_collector=off"},
               as, dir_ + "/log");
  if (pid_ < 0) return false;
  // Holds no password: PQping only asks whether the server accepts connections and does not need a
  // valid login.
  const std::string probe =
      "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=zx connect_timeout=2";
  // Generous: crash recovery on a loaded machine replays the WAL first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PQping(probe.c_str()) == PQPING_OK) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) break;  // e.g. the port was taken
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  crash();
  return false;
}

namespace {
// A process's state letter and parent from /proc, or nothing once it is gone.
struct ProcState {
  char state = 0;
  long parent = 0;
};
// For "12 (a b) S 1" it yields S and 1. Nothing is returned when the file cannot be read or does
// not have this form.
std::optional<ProcState> procState(const fs::path& dir) {
  std::ifstream stat(dir / "stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // pid (comm) state ppid ...: comm may hold spaces, so read past its closing parenthesis.
  const auto close = line.rfind(')');
  ProcState out;
  if (close == std::string::npos ||
      std::sscanf(line.c_str() + close + 1, " %c %ld", &out.state, &out.parent) != 2)
    return std::nullopt;
  return out;
}

// Running, not only a zombie that nobody has reaped yet.
bool running(pid_t pid) {
  auto st = procState(fs::path("/proc") / std::to_string(pid));
  return st && st->state != 'Z';
}

// The processes whose parent is `parent`: a server's backends, which each start a session of
// their own, so a signal to the server's process group never reaches them.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // /proc also holds entries that are no processes, such as "meminfo"; only names made of digits
    // are pids.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto st = procState(entry.path()); st && st->parent == parent)
      out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}
}  // namespace

void ThrowawayPostgres::crash() {
  if (pid_ <= 0) return;
  // As a power cut would: the server and every backend at once. A backend left alive notices
  // the server's end only later and may still answer a query in between.
  ::kill(pid_, SIGSTOP);  // starts no backend while they are counted
  // Listed before the kill: once the server is dead its backends get another parent and could not
  // be found this way.
  const std::vector<pid_t> backends = childrenOf(pid_);
  ::kill(-pid_, SIGKILL);
  for (pid_t b : backends) ::kill(b, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // The backends are not our children: wait until none of them, nor the group, is left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto anyLeft = [&] {
    // Signal 0 delivers nothing and only tells whether the group still has a member.
    if (::kill(-pid_, 0) == 0) return true;
    for (pid_t b : backends)
      if (running(b)) return true;
    return false;
  };
  while (anyLeft() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pid_ = -1;
}

std::string ThrowawayPostgres::restart() {
  // A second launch would overwrite pid_, and the first server could no longer be stopped.
  if (pid_ > 0) return "postgres is running";
  if (launch()) return {};
  return "postgres did not start again: " + tail(dir_ + "/log");
}

ThrowawayPostgres::~ThrowawayPostgres() {
  if (pid_ > 0) {
    ::kill(pid_, SIGINT);  // fast shutdown
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // 0 means still running. After ten seconds the server is killed, so the folder is not deleted
    // under a live one.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Errors are dropped, since a destructor must not throw.
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// For schema zx_t1 the text ends in options=' -c search_path=zx_t1', which the server applies at
// the start of each session. Neither argument may contain a single quote, as nothing is escaped.
std::string ThrowawayPostgres::conninfo(const std::string& schema,
                                        const std::string& settings) const {
  std::string out = "host=127.0.0.1 port=" + std::to_string(port_) +
                    " dbname=postgres user=zx password=" + password_;
  std::string options = settings;
  if (!schema.empty()) options += " -c search_path=" + schema;
  if (!options.empty()) out += " options='" + options + "'";
  return out;
}

std::string ThrowawayPostgres::makeSchema(const std::string& name) const {
  // Connects without a schema, because the one named does not exist yet.
  PGconn* c = PQconnectdb(conninfo().c_str());
  std::string error;
  if (PQstatus(c) != CONNECTION_OK) {
    error = PQerrorMessage(c);
  } else {
    // Silences the notice that DROP SCHEMA IF EXISTS gives when there is nothing to drop.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    // Names are the tests' own identifiers, quoted.
    const std::string sql =
        "DROP SCHEMA IF EXISTS \"" + name + "\" CASCADE; CREATE SCHEMA \"" + name + "\"";
    PGresult* r = PQexec(c, sql.c_str());
    // PQexec stops at the first statement that fails and returns its result, so one check covers
    // both.
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(c);
  return error;
}

std::variant<std::unique_ptr<server::AccountStore>, std::string> openInFreshSchema(
    const ThrowawayPostgres& pg) {
  static int n = 0;
  // The prefix differs from the zx_pg of the PostgresStore tests, so the two counters cannot
  // produce the same name.
  const std::string schema = "zx_t" + std::to_string(++n);
  if (auto e = pg.makeSchema(schema); !e.empty()) return e;
  return server::openPostgresStore(pg.conninfo(schema));
}

bool postgresInstalled() { return !findBinDir().empty(); }

ThrowawayPostgres* sharedPostgres(std::string* why) {
  static std::string reason;
  // Initialised once, even when the start fails: later calls get the same null pointer and reason
  // without another attempt. The server stops when statics are destroyed at exit.
  static std::unique_ptr<ThrowawayPostgres> shared = [] {
    auto started = ThrowawayPostgres::start();
    if (auto* e = std::get_if<std::string>(&started)) {
      reason = *e;
      return std::unique_ptr<ThrowawayPostgres>();
    }
    return std::move(std::get<0>(started));
  }();
  if (why) *why = reason;
  return shared.get();
}

}  // namespace zx::testing
