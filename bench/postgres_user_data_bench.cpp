// Acknowledged user-data updates per second on PostgreSQL (a throwaway server of its own with
// fsync on, on a loopback port), in the two commit modes:
// - BM_PostgresUserDataUpdate/commit:{1,0}: through the store, each update one call of the
//   server-side function; `threads` callers share a pool of as many connections.
//   commit:1 = synchronous_commit on (acknowledged after the WAL is on disk), commit:0 = off
//   (acknowledged once committed in the server's memory; a PostgreSQL crash may lose the last
//   ~0.6 s, a crash of this process loses nothing).
// - BM_PostgresBackendUserDataUpdate: the whole backend request on the one backend thread
//   (ticket check and update: two round trips), synchronous commit.
// - BM_PostgresNodeUserDataUpdate/backend_threads:N: what one node acknowledges: HTTP bodies of
//   many players' user-data updates through the node's backend worker (routing, ticket check,
//   update) with N backend threads and as many connections, up to kNodeWindow requests in
//   flight as many phones would send them; synchronous commit. acked_per_s counts the 200
//   answers. Commits in flight are flushed together, so it grows with N, most on a slow disk.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/backend_service.h"
#include "server/core/memory_store.h"
#include "server/net/backend_worker.h"
#include "server/store/postgres_store.h"
#include "tests/store/throwaway_postgres.h"

namespace {

namespace bk = zx::protocol::backend;
using zx::server::AccountStore;

// One durable server for every run of the program.
zx::testing::ThrowawayPostgres* benchPostgres(std::string& why) {
  static std::string reason;
  static std::unique_ptr<zx::testing::ThrowawayPostgres> server = [] {
    auto started = zx::testing::ThrowawayPostgres::start(true);
    if (auto* e = std::get_if<std::string>(&started)) {
      reason = *e;
      return std::unique_ptr<zx::testing::ThrowawayPostgres>();
    }
    return std::move(std::get<0>(started));
  }();
  why = reason;
  return server.get();
}

std::unique_ptr<AccountStore> openBenchStore(const std::string& schema, bool synchronous,
                                             std::size_t pool, std::string& why) {
  auto* pg = benchPostgres(why);
  if (!pg) return nullptr;
  if (auto e = pg->makeSchema(schema); !e.empty()) {
    why = e;
    return nullptr;
  }
  zx::server::PostgresOptions o;
  o.poolSize = pool;
  auto opened = zx::server::openPostgresStore(
      pg->conninfo(schema, synchronous ? "-c synchronous_commit=on" : "-c synchronous_commit=off"),
      o);
  if (auto* e = std::get_if<std::string>(&opened)) {
    why = *e;
    return nullptr;
  }
  return std::move(std::get<0>(opened));
}

void BM_PostgresUserDataUpdate(benchmark::State& state) {
  static std::mutex setup;
  static std::unique_ptr<AccountStore> store;
  static std::string why;
  const bool synchronous = state.range(0) != 0;
  const std::string player = "P" + std::to_string(state.thread_index());
  if (state.thread_index() == 0) {
    std::lock_guard lock(setup);
    store = openBenchStore(
        "bench_" + std::to_string(state.threads()) + "_" + std::to_string(state.range(0)),
        synchronous, static_cast<std::size_t>(state.threads()), why);
    for (int t = 0; store && t < state.threads(); ++t) {
      zx::server::NewAccount a;
      a.playerId = "P" + std::to_string(t);
      store->createAccount(a);
    }
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    if (!store) {
      state.SkipWithError(("no PostgreSQL: " + why).c_str());
      break;
    }
    ++n;
    const auto s = store->updateUserData(
        player,
        {{"TotalEarnings", std::to_string(n * 100)}, {"GamesPlayed", std::to_string(n / 3)}}, true,
        n, {300, 256 * 1024});
    if (s != zx::server::StoreStatus::Ok) {
      state.SkipWithError("update refused");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostgresUserDataUpdate)
    ->ArgName("commit")
    ->Arg(1)
    ->Arg(0)
    ->Threads(1)
    ->Threads(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A backend over `store` as the node runs it, with the cheap password hashing of the tests.
struct BenchBackend {
  static zx::server::AccountSettings fastSettings() {
    zx::server::AccountSettings s;
    zx::server::fastHashingForTests(s);
    return s;
  }
  explicit BenchBackend(AccountStore& store)
      : backend(store, nullptr, mailer, tokens, settings, zx::server::systemNow()) {}
  zx::server::RecordingMailer mailer;
  zx::server::TokenSigner tokens{std::string(32, 'k')};
  zx::server::AccountSettings settings = fastSettings();
  zx::server::BackendService backend;
};

void BM_PostgresBackendUserDataUpdate(benchmark::State& state) {
  std::string why;
  auto store = openBenchStore("bench_backend", true, 1, why);
  if (!store) {
    state.SkipWithError(("no PostgreSQL: " + why).c_str());
    return;
  }
  BenchBackend bench(*store);
  zx::server::BackendService& backend = bench.backend;
  auto login = backend.handle("", bk::LoginWithCustomIdRequest{"bench-device", true});
  if (!std::holds_alternative<bk::LoginResponse>(login)) {
    state.SkipWithError("login refused");
    return;
  }
  const std::string ticket = std::get<bk::LoginResponse>(login).sessionTicket;
  std::int64_t n = 0;
  bk::UpdateUserDataRequest update{{{"PlayerName", ""}, {"AvatarIndex", ""}}, true};
  for (auto _ : state) {
    update.data["PlayerName"] = "Guest" + std::to_string(n * 100);
    update.data["AvatarIndex"] = std::to_string(n++ % 16);
    if (!std::holds_alternative<bk::Empty>(backend.handle(ticket, update))) {
      state.SkipWithError("update refused");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostgresBackendUserDataUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int kNodePlayers = 256;
constexpr int kNodeWindow = 128;

// Counts the answers of requests in flight; a submitter waits while the window is full.
class InFlight {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_ < kNodeWindow; });
    ++open_;
  }
  void answered(int status) {
    std::lock_guard lock(mutex_);
    --open_;
    (status == 200 ? acked_ : refused_)++;
    changed_.notify_all();
  }
  void drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_ == 0; });
  }
  std::int64_t acked() const { return acked_; }
  std::int64_t refused() const { return refused_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int open_ = 0;
  std::int64_t acked_ = 0, refused_ = 0;
};

void BM_PostgresNodeUserDataUpdate(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  std::string why;
  auto store = openBenchStore("bench_node_" + std::to_string(threads), true, threads, why);
  if (!store) {
    state.SkipWithError(("no PostgreSQL: " + why).c_str());
    return;
  }
  BenchBackend bench(*store);
  zx::server::BackendService& backend = bench.backend;
  std::vector<std::string> bearers;
  for (int i = 0; i < kNodePlayers; ++i) {
    auto login =
        backend.handle("", bk::LoginWithCustomIdRequest{"bench-node-" + std::to_string(i), true});
    if (!std::holds_alternative<bk::LoginResponse>(login)) {
      state.SkipWithError("login refused");
      return;
    }
    bearers.push_back("Bearer " + std::get<bk::LoginResponse>(login).sessionTicket);
  }
  InFlight flight;
  {
    zx::server::net::BackendWorker worker(backend, {threads - 1});
    std::int64_t n = 0;
    for (auto _ : state) {
      flight.enter();
      const std::string body = R"({"data":{"PlayerName":"Guest)" + std::to_string(n) +
                               R"(","AvatarIndex":")" + std::to_string(n % 16) +
                               R"("},"isPublic":true})";
      worker.submit(bk::UpdateUserDataRequest::kPath, bearers[n++ % kNodePlayers], body,
                    [&flight](zx::server::HttpReply r) { flight.answered(r.status); });
    }
    flight.drain();
  }
  if (flight.refused() > 0) state.SkipWithError("updates refused");
  state.SetItemsProcessed(flight.acked());
  state.counters["acked_per_s"] =
      benchmark::Counter(static_cast<double>(flight.acked()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostgresNodeUserDataUpdate)
    ->ArgName("backend_threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
