/*
 * Starts the processes of a cluster test, stops them, and reads their state from /health.
 * LocalCluster::start goes in a fixed order, schema, then nats-server, then the nodes, because
 * each node's command line needs the schema's name and the bus URL. It stops at the first failure
 * and returns the reason as text. The health questions keep nothing between calls: each asks the
 * node anew, and seeEachOther repeats one of them until the answers agree or time runs out.
 */
#include "tests/integration/local_cluster.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/integration/wire_client.h"
#include "tests/store/throwaway_postgres.h"

namespace zx::itest {

namespace fs = std::filesystem;

namespace {

// Looks at two fixed paths and not at PATH. An empty result means not installed, for installed()
// and NatsProcess::start alike.
std::string natsBinary() {
  for (const char* p : {"/usr/sbin/nats-server", "/usr/bin/nats-server"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// The client URL nats-server wrote to its ports file in `dir`, or "".
std::string portsFileUrl(const std::string& dir) {
  // With an error_code, a folder that cannot be read gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".ports") continue;
    std::ifstream in(entry.path());
    // Parsing without exceptions matters here: a file caught half written is no object, so the
    // caller gets "" and polls again.
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object() && j.contains("nats") && j["nats"].is_array() && !j["nats"].empty())
      return j["nats"][0].get<std::string>();
  }
  return {};
}

// The same value goes to every node, so that a token issued by one can be checked by another.
const char* kClusterSecret = "cluster-test-token-secret-0123456789abcdef";

}  // namespace

NatsProcess::NatsProcess() {
  // mkdtemp replaces the X's in place, so it needs a writable string. If it fails, dir_ stays
  // empty and the destructor removes nothing.
  std::string pattern = (fs::temp_directory_path() / "zx-nats-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) dir_ = made;
}

NatsProcess::~NatsProcess() {
  // The process goes first, since it writes its log and ports file into the folder removed next.
  kill();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

void NatsProcess::kill() {
  // Makes a second call harmless, and keeps 0 and -1 away from ::kill, where they mean a whole
  // process group or every process.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string NatsProcess::start() {
  const std::string binary = natsBinary();
  if (binary.empty()) return "nats-server is not installed";
  // Port -1 lets nats-server pick a free port, which is why the URL has to be read back from the
  // ports file.
  std::vector<std::string> args = {binary, "-a", "127.0.0.1", "-p", "-1", "--ports_file_dir", dir_};
  pid_ = ::fork();
  if (pid_ < 0) return "fork failed";
  if (pid_ == 0) {
    const std::string log = dir_ + "/nats.log";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // execv wants a null-terminated array of pointers; they point into `args`, which the child has
    // as its own copy. It returns only on failure, and _exit then ends the child without running
    // the test's exit handlers.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Waiting for its ports file is waiting for its start, bounded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    url_ = portsFileUrl(dir_);
    if (!url_.empty()) return {};
    int status = 0;
    // WNOHANG returns 0 while the child runs. Once it has ended, a failed execv included, this
    // call reaps it, so pid_ is cleared and kill() cannot signal a reused number.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "nats-server ended at start";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "nats-server did not start";
}

bool LocalCluster::installed() { return !natsBinary().empty() && testing::postgresInstalled(); }

// The nodes stop while nats_ is still alive; the bus goes after them.
LocalCluster::~LocalCluster() { nodes_.clear(); }

std::string LocalCluster::start(int nodes, const std::vector<std::string>& extraArgs) {
  std::string why;
  testing::ThrowawayPostgres* pg = testing::sharedPostgres(&why);
  if (!pg) return "no PostgreSQL: " + why;
  static int clusters = 0;
  // Process id and counter keep schemas apart between test processes and between clusters in one
  // process, as in zx_cluster4711_1 and zx_cluster4711_2.
  const std::string schema =
      "zx_cluster" + std::to_string(::getpid()) + "_" + std::to_string(++clusters);
  if (auto e = pg->makeSchema(schema); !e.empty()) return "schema: " + e;
  if (auto e = nats_.start(); !e.empty()) return e;
  // The password reaches the servers through the environment, never their command line.
  ::setenv("PGPASSWORD", pg->password().c_str(), 1);
  // %3D is an encoded "=", so the option reads -csearch_path=<schema> and unqualified table names
  // resolve there.
  const std::string store = "postgresql://zx@127.0.0.1:" + std::to_string(pg->port()) +
                            "/postgres?options=-csearch_path%3D" + schema;
  for (int i = 0; i < nodes; ++i) {
    auto node = std::make_unique<ServerProcess>();
    std::vector<std::string> args = {"--cluster",
                                     nats_.url(),
                                     "--store",
                                     store,
                                     "--token-secret",
                                     kClusterSecret,
                                     "--node-id",
                                     "node" + std::to_string(i + 1),
                                     "--max-http-per-s-per-ip",
                                     "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // A node that fails is not yet in nodes_, so logs() would miss it; its log goes into the
    // reason instead.
    if (!node->start(args))
      return "node " + std::to_string(i + 1) + " did not start:\n" + node->log();
    nodes_.push_back(std::move(node));
  }
  return {};
}

std::size_t LocalCluster::nodesSeenBy(std::size_t i) {
  HttpClient http(port(i));
  const HttpResult r = http.request("GET", "/health", "");
  if (r.status != 200 || !r.body.contains("cluster")) return 0;
  return r.body["cluster"]["nodes"].size();
}

std::optional<bool> LocalCluster::busUp(std::size_t i) {
  HttpClient http(port(i));
  const HttpResult r = http.request("GET", "/health", "");
  // No answer stays distinct from false, which means that the node answered and its bus is down.
  if (r.status != 200 || !r.body.contains("cluster")) return std::nullopt;
  return r.body["cluster"]["bus"].get<bool>();
}

std::uint64_t LocalCluster::redirects() {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    // Stopped nodes are left out, so the sum can fall: with 3 and 2 redirects it is 5, and 2 once
    // the first has stopped.
    if (!nodes_[i]->running()) continue;
    HttpClient http(port(i));
    const HttpResult r = http.request("GET", "/health", "");
    if (r.status == 200) sum += r.body["room"].value("redirects", std::uint64_t{0});
  }
  return sum;
}

bool LocalCluster::seeEachOther(const std::vector<std::size_t>& which, std::size_t count,
                                std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    bool all = true;
    // All must agree in the same round; an earlier match is not remembered. After the first
    // mismatch the rest of the round asks no more nodes.
    for (std::size_t i : which) all = all && nodesSeenBy(i) == count;
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string LocalCluster::logs() {
  std::ostringstream out;
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    out << "---- node" << i + 1 << " ----\n" << nodes_[i]->log() << "\n";
  return out.str();
}

}  // namespace zx::itest
