// zandorix-load: many room clients against a loopback zandorix-server; one JSON line out.
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <sys/resource.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "bench/load/load_options.h"
#include "bench/load/load_worker.h"

namespace {

using namespace zx::load;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// Every client holds a socket, so the soft descriptor limit goes up to the hard one, which needs
// no privilege. It has to run before the workers open connections; if a call fails, the old limit
// stays in force.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Makes one blocking request on an io_context of its own, so it shares nothing with the workers.
// Any exception, from a refused connection to a body that is not JSON, ends as an empty object;
// callers therefore read fields with value() and a default.
nlohmann::json health(const LoadOptions& o) {
  try {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    // make_address takes a numeric address only; a host name throws and so yields the empty
    // object.
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address(o.host), o.port));
    http::request<http::empty_body> req(http::verb::get, "/health", 11);
    req.set(http::field::host, o.host);
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return nlohmann::json::parse(res.body());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "health: %s\n", e.what());
    return nlohmann::json::object();
  }
}

// Waits until `done` or the time limit; false on time-out.
template <class Done>
bool waitFor(Done done, std::chrono::seconds limit) {
  // The condition is tested before the clock, so one that already holds returns true without
  // sleeping. Afterwards it is polled every 20 ms, which is also how late the return can be.
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Random join: waits until every client is in a room and nothing has moved for two seconds,
// then checks the seats across threads and prints the figures.
int matchmakingRun(Shared& shared, std::vector<std::unique_ptr<LoadWorker>>& workers,
                   double loginSeconds) {
  const LoadOptions& o = shared.options;
  const auto t0 = Clock::now();
  for (auto& w : workers) w->startClients();
  std::uint64_t progress = 0;
  auto lastMove = Clock::now();
  while (Clock::now() - lastMove <
         std::chrono::seconds(shared.seated.load() >= o.clients ? 2 : 10)) {
    const std::uint64_t now = shared.seated.load() + shared.inFullRoom.load() +
                              shared.connected.load() + shared.failed.load();
    if (now != progress) {
      progress = now;
      lastMove = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double seatSeconds = std::chrono::duration<double>(lastMove - t0).count();
  // How the seated rooms and their connections spread over the server's network threads.
  const nlohmann::json seatedHealth = health(o);
  shared.stopping = true;
  for (auto& w : workers) w->stop();

  WorkerTotals all;
  std::map<std::string, std::pair<std::vector<std::string>, std::uint32_t>> rooms;
  for (auto& w : workers) {
    WorkerTotals t = w->totals();
    all.joinLatency.merge(t.joinLatency);
    all.errors += t.errors;
    all.seatedTwice += t.seatedTwice;
    all.wrongKey += t.wrongKey;
    for (const Placement& p : t.placements) {
      auto& room = rooms[p.room];
      room.first.push_back(p.key);
      room.second = p.seats;
    }
  }
  std::uint64_t full = 0, partial = 0, overFull = 0, mixed = 0;
  for (const auto& [name, room] : rooms) {
    const auto& keys = room.first;
    if (std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k != keys[0]; }))
      ++mixed;
    if (keys.size() > room.second)
      ++overFull;
    else if (keys.size() == room.second)
      ++full;
    else
      ++partial;
  }
  nlohmann::json out = {
      {"mode", "random-join"},
      {"clients", o.clients},
      {"threads", workers.size()},
      {"login_s", loginSeconds},
      {"connected", shared.connected.load()},
      {"seated", shared.seated.load()},
      {"in_full_rooms", shared.inFullRoom.load()},
      {"rooms", rooms.size()},
      {"full_rooms", full},
      {"partial_rooms", partial},
      {"over_full_rooms", overFull},
      {"mixed_key_rooms", mixed},
      {"wrong_key", all.wrongKey},
      {"seated_twice", all.seatedTwice},
      {"seat_s", seatSeconds},
      {"join_p50_ms", all.joinLatency.quantileMs(0.50)},
      {"join_p99_ms", all.joinLatency.quantileMs(0.99)},
      {"join_p999_ms", all.joinLatency.quantileMs(0.999)},
      {"join_max_ms", all.joinLatency.maxMs()},
      {"errors", all.errors + shared.failed.load()},
      {"server_threads", seatedHealth.value("threads", nlohmann::json::object())},
  };
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

// The server's CPU seconds: from /proc when its process is known (exact, and readable while
// an overloaded server is slow to answer /health), else from /health.
double serverCpuSeconds(const LoadOptions& o) {
  if (o.serverPid > 0) {
    std::ifstream in("/proc/" + std::to_string(o.serverPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching from the end matters because the name may itself contain a closing parenthesis.
    // Two characters further on starts field 3, the process state, which is why the count below
    // begins at 3.
    const auto close = text.rfind(')');  // the command name may hold spaces
    if (close != std::string::npos) {
      std::istringstream fields(text.substr(close + 2));
      std::string field;
      double ticks = 0;
      for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);  // utime, stime
      // The fields are in clock ticks: 250 user and 50 system ticks at 100 per second give 3.0
      // seconds.
      return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
  }
  return health(o).value("cpu_s", 0.0);
}

// CPU seconds this generator has used, every thread.
double ownCpuSeconds() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// As many threads as CPUs this process may run on, at most 16: more threads than cores would
// make each wait for the others' time slices and count that as the server's latency.
unsigned defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask respects limits such as taskset, which a plain count of the machine's CPUs
  // would miss. The fallback may return 0, so the result is raised to at least 1.
  const unsigned cpus = ::sched_getaffinity(0, sizeof(set), &set) == 0
                            ? static_cast<unsigned>(CPU_COUNT(&set))
                            : std::thread::hardware_concurrency();
  return std::max(1u, std::min(16u, cpus));
}

// One measuring window with the first `clients` clients sending.
struct StepResult {
  std::uint32_t clients = 0;
  double serverCpuS = 0;
  double loadCpuS = 0;          // this generator's
  std::uint64_t delivered = 0;  // arrived within the window
  double p99Ms = 0;
  // Counts as a peak: within the latency bound, if there is one.
  bool withinBound(const LoadOptions& o) const { return o.stepP99Ms <= 0 || p99Ms <= o.stepP99Ms; }
};

class Stepper {
 public:
  Stepper(Shared& shared, std::vector<std::unique_ptr<LoadWorker>>& workers)
      : shared_(shared), workers_(workers) {}

  StepResult run(std::uint32_t clients) {
    const LoadOptions& o = shared_.options;
    const std::uint32_t k = next_++;
    const std::int64_t start = shared_.nowUs() + 200'000;
    const auto windowUs = static_cast<std::int64_t>(o.duration * 1e6);
    shared_.windows[k].startUs = start;
    shared_.windows[k].stopUs = start + windowUs;
    shared_.activeRooms = (clients + o.roomSize - 1) / o.roomSize;
    shared_.step = k;
    sleepUntil(start);
    StepResult r;
    r.clients = clients;
    const double cpuBefore = serverCpuSeconds(o), ownBefore = ownCpuSeconds();
    sleepUntil(start + windowUs);
    r.serverCpuS = serverCpuSeconds(o) - cpuBefore;
    r.loadCpuS = ownCpuSeconds() - ownBefore;
    drain();
    LatencyHistogram latency;
    for (auto& w : workers_) {
      r.delivered += w->deliveredInWindow(k);
      latency.merge(w->latencyOf(k));
    }
    r.p99Ms = latency.quantileMs(0.99);
    return r;
  }
  std::uint32_t steps() const { return next_; }

 private:
  void sleepUntil(std::int64_t us) {
    const std::int64_t now = shared_.nowUs();
    if (us > now) std::this_thread::sleep_for(std::chrono::microseconds(us - now));
  }
  std::uint64_t delivered() const {
    std::uint64_t sum = 0;
    for (auto& w : workers_) sum += w->delivered();
    return sum;
  }
  // Until deliveries stop for half a second (at most a minute: a saturated server may hold
  // many events in its queues).
  void drain() {
    // Compares totals half a second apart, so even an idle server costs one 500 ms wait; 120
    // rounds make up the minute.
    std::uint64_t last = delivered();
    for (int i = 0; i < 120; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::uint64_t now = delivered();
      if (now == last) return;
      last = now;
    }
  }

  Shared& shared_;
  std::vector<std::unique_ptr<LoadWorker>>& workers_;
  std::uint32_t next_ = 0;
};

// The clients of each step: up by the factor (whole rooms) until delivered/s has not risen by
// 2 % over the best for two steps (or two steps in a row went over the latency bound), then one
// step at twice the peak's offered load.
std::vector<StepResult> stepToPeak(Stepper& stepper, const LoadOptions& o) {
  // Rounds to the nearest whole number of rooms, but never below one: with rooms of 4, 30 clients
  // are 7.5 rooms, which becomes 8 rooms or 32 clients.
  auto rooms = [&](double clients) {
    return std::max<std::uint32_t>(
        o.roomSize, static_cast<std::uint32_t>(std::lround(clients / o.roomSize)) * o.roomSize);
  };
  std::vector<StepResult> results;
  std::uint32_t clients = rooms(o.stepStart ? o.stepStart : o.clients / 8.0);
  std::size_t best = 0;
  int flat = 0;
  int over = 0;  // windows over the latency bound in a row
  // The + 1 keeps one window free for the final step at twice the peak, so the window index stays
  // within kMaxSteps.
  while (clients <= o.clients && results.size() + 1 < Shared::kMaxSteps) {
    results.push_back(stepper.run(clients));
    const StepResult& r = results.back();
    std::fprintf(stderr, "step %zu: %u clients, %.0f delivered/s, p99 %.1f ms\n",
                 results.size() - 1, r.clients, static_cast<double>(r.delivered) / o.duration,
                 r.p99Ms);
    // Over the bound twice running ends it: the pace that gathers writes under load makes the
    // latency of one window jump and fall back in the next.
    if (!r.withinBound(o)) {
      // A window over the bound leaves the flat count and the best untouched; one window within
      // the bound clears the streak.
      if (++over >= 2) break;
    } else if (r.delivered > results[best].delivered || !results[best].withinBound(o)) {
      over = 0;
      // A small gain still becomes the best but counts as flat. With a best of 10,000, a step at
      // 10,150 is flat and becomes the new best, while 10,300 resets the count. The comparison
      // must come before best moves on.
      flat = r.delivered > results[best].delivered * 1.02 ? 0 : flat + 1;
      best = results.size() - 1;
    } else {
      over = 0;
      ++flat;
    }
    if (flat >= 2) break;
    const std::uint32_t grown = rooms(clients * o.stepFactor);
    if (grown > o.clients) break;
    // A small factor can round back to the same count: 4 clients in rooms of 4 times 1.2 is 4.8,
    // which rounds to 4. Adding one room then keeps the loop moving.
    clients = grown == clients ? clients + o.roomSize : grown;
  }
  const std::uint32_t twice = rooms(2.0 * results[best].clients);
  // Skipped when there are too few clients for it, or when the last step already offered that
  // much.
  if (twice <= o.clients && results.back().clients < twice) results.push_back(stepper.run(twice));
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = parseLoadOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* e = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s\n", e->c_str());
    return 2;
  }
  raiseOpenFileLimit();
  Shared shared;
  shared.options = std::get<LoadOptions>(parsed);
  const LoadOptions& o = shared.options;
  shared.credentials.resize(o.clients);
  const unsigned threads = o.threads ? o.threads : defaultThreads();

  const nlohmann::json before = health(o);
  // Whole rooms per thread.
  std::vector<std::vector<std::uint32_t>> shares(threads);
  for (std::uint32_t i = 0; i < o.clients; ++i) shares[(i / o.roomSize) % threads].push_back(i);
  std::vector<std::unique_ptr<LoadWorker>> workers;
  for (auto& share : shares) workers.push_back(std::make_unique<LoadWorker>(shared, share));

  const auto t0 = Clock::now();
  for (auto& w : workers) w->startLogins(4);
  waitFor([&] { return shared.loginsDone.load() >= o.clients; }, std::chrono::seconds(300));
  const double loginSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (o.randomJoin) return matchmakingRun(shared, workers, loginSeconds);

  for (auto& w : workers) w->startClients();
  const std::uint32_t inFullRooms = o.clients / o.roomSize * o.roomSize;
  // Until every room is full, or nothing has moved for five seconds.
  {
    std::uint64_t progress = 0;
    auto lastMove = Clock::now();
    while (shared.inFullRoom.load() < inFullRooms &&
           Clock::now() - lastMove < std::chrono::seconds(5)) {
      const std::uint64_t now =
          shared.inFullRoom.load() + shared.connected.load() + shared.failed.load();
      if (now != progress) {
        progress = now;
        lastMove = Clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  const nlohmann::json settled = health(o);

  Stepper stepper(shared, workers);
  std::vector<StepResult> results;
  if (o.step)
    results = stepToPeak(stepper, o);
  else
    results.push_back(stepper.run(o.clients));
  const nlohmann::json after = health(o);
  shared.stopping = true;
  for (auto& w : workers) w->stop();

  WorkerTotals all;
  all.steps.resize(results.size());
  for (auto& w : workers) {
    WorkerTotals t = w->totals();
    for (std::size_t k = 0; k < results.size(); ++k) all.steps[k].merge(t.steps[k]);
    all.reordered += t.reordered;
    all.lost += t.lost;
    all.errors += t.errors;
    all.sendDropped += t.sendDropped;
  }
  const long rssBefore = before.value("rss_kb", 0L);
  const long rssSettled = settled.value("rss_kb", 0L);
  const double fanOut = o.roomSize - 1;
  auto stepJson = [&](std::size_t k) {
    const StepResult& r = results[k];
    const StepTotals& t = all.steps[k];
    const double delivered = static_cast<double>(r.delivered);
    return nlohmann::json{
        {"clients", r.clients},
        {"sent", t.sentInWindow},
        {"offered_per_s", static_cast<double>(t.sentInWindow) * fanOut / o.duration},
        {"delivered", t.latency.total()},
        {"delivered_per_s", delivered / o.duration},
        {"p50_ms", t.latency.quantileMs(0.50)},
        {"p99_ms", t.latency.quantileMs(0.99)},
        {"p999_ms", t.latency.quantileMs(0.999)},
        {"max_ms", t.latency.maxMs()},
        {"send_lag_p99_ms", t.sendLag.quantileMs(0.99)},
        {"send_lag_max_ms", t.sendLag.maxMs()},
        {"server_cpu_s", r.serverCpuS},
        {"delivered_per_server_cpu_s", delivered / std::max(1e-9, r.serverCpuS)},
        {"server_cpu_us_per_delivered", delivered > 0 ? r.serverCpuS * 1e6 / delivered : 0.0},
        {"load_cpu_s", r.loadCpuS},
        {"load_cpu_us_per_delivered", delivered > 0 ? r.loadCpuS * 1e6 / delivered : 0.0},
    };
  };
  nlohmann::json out = {
      {"clients", o.clients},
      {"connected", shared.connected.load()},
      {"in_full_rooms", shared.inFullRoom.load()},
      {"room_size", o.roomSize},
      {"rate", o.rate},
      {"timing", o.timing == LoadOptions::Timing::Burst ? "burst" : "spread"},
      {"duration_s", o.duration},
      {"threads", threads},
      {"login_s", loginSeconds},
      {"send_dropped", all.sendDropped},
      {"lost", all.lost},
      {"reordered", all.reordered},
      {"errors", all.errors + shared.failed.load()},
      {"server_cpu_from", o.serverPid > 0 ? "proc" : "health"},
      {"server_rss_kb", after.value("rss_kb", 0L)},
      {"server_rss_kb_before", rssBefore},
      {"server_rss_kb_settled", rssSettled},
      {"server_kb_per_client",
       o.clients ? static_cast<double>(rssSettled - rssBefore) / static_cast<double>(o.clients)
                 : 0.0},
      {"server_overload", after.value("overload", nlohmann::json::object())},
  };
  if (!o.step) {
    out.update(stepJson(0));
  } else {
    std::size_t peak = 0;
    for (std::size_t k = 0; k < results.size(); ++k) {
      nlohmann::json line = stepJson(k);
      line["step"] = k;
      std::printf("%s\n", line.dump().c_str());
      const bool better = results[k].delivered > results[peak].delivered;
      if (results[k].withinBound(o) && (better || !results[peak].withinBound(o))) peak = k;
    }
    const nlohmann::json p = stepJson(peak);
    const nlohmann::json last = stepJson(results.size() - 1);
    out["steps"] = results.size();
    out["peak_clients"] = results[peak].clients;
    out["peak_offered_per_s"] = p["offered_per_s"];
    out["peak_delivered_per_s"] = p["delivered_per_s"];
    out["peak_p99_ms"] = p["p99_ms"];
    out["peak_delivered_per_server_cpu_s"] = p["delivered_per_server_cpu_s"];
    out["peak_server_cpu_s"] = p["server_cpu_s"];  // below the window times its cores: it waited
    // The generator's own lag and CPU at the peak: a lag of more than a few ms means the
    // generator, not the server, set the peak.
    out["peak_send_lag_p99_ms"] = p["send_lag_p99_ms"];
    out["peak_load_cpu_s"] = p["load_cpu_s"];
    out["last_clients"] = results.back().clients;
    out["peak_found"] = peak + 1 < results.size();  // false: still rising when clients ran out
    out["step_p99_bound_ms"] = o.stepP99Ms;
    out["last_offered_per_s"] = last["offered_per_s"];
    out["last_delivered_per_s"] = last["delivered_per_s"];
    out["last_offered_over_peak"] =
        last["offered_per_s"].get<double>() / std::max(1.0, p["offered_per_s"].get<double>());
    out["last_delivered_over_peak"] =
        last["delivered_per_s"].get<double>() / std::max(1.0, p["delivered_per_s"].get<double>());
  }
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  std::_Exit(0);  // tearing down thousands of sockets one by one says nothing more
}
