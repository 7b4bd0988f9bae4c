// zandorix-load: many room clients against a loopback zandorix-server; one JSON line out.
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

nlohmann::json health(const LoadOptions& o) {
  try {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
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
  };
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  std::_Exit(0);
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
  const unsigned threads =
      o.threads ? o.threads : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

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

  const std::int64_t start = shared.nowUs() + 200'000;
  const nlohmann::json atStart = health(o);
  const auto windowUs = static_cast<std::int64_t>(o.duration * 1e6);
  shared.startUs = start;
  shared.stopUs = start + windowUs;
  std::this_thread::sleep_for(std::chrono::microseconds(windowUs + 200'000));
  const nlohmann::json during = health(o);
  // Drain: until deliveries stop for a second (at most a minute: a saturated server may
  // hold many events in its queues).
  std::uint64_t last = shared.delivered.load();
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::uint64_t now = shared.delivered.load();
    if (now == last) break;
    last = now;
  }
  shared.stopping = true;
  for (auto& w : workers) w->stop();

  WorkerTotals all;
  for (auto& w : workers) {
    WorkerTotals t = w->totals();
    all.latency.merge(t.latency);
    all.deliveredInWindow += t.deliveredInWindow;
    all.sentInWindow += t.sentInWindow;
    all.reordered += t.reordered;
    all.lost += t.lost;
    all.errors += t.errors;
    all.sendDropped += t.sendDropped;
  }
  const long rssBefore = before.value("rss_kb", 0L);
  const long rssSettled = settled.value("rss_kb", 0L);
  nlohmann::json out = {
      {"clients", o.clients},
      {"connected", shared.connected.load()},
      {"in_full_rooms", shared.inFullRoom.load()},
      {"room_size", o.roomSize},
      {"rate", o.rate},
      {"duration_s", o.duration},
      {"threads", threads},
      {"login_s", loginSeconds},
      {"sent", all.sentInWindow},
      {"send_dropped", all.sendDropped},
      {"delivered", all.latency.total()},
      {"delivered_per_s", static_cast<double>(all.deliveredInWindow) / o.duration},
      {"p50_ms", all.latency.quantileMs(0.50)},
      {"p99_ms", all.latency.quantileMs(0.99)},
      {"p999_ms", all.latency.quantileMs(0.999)},
      {"max_ms", all.latency.maxMs()},
      {"lost", all.lost},
      {"reordered", all.reordered},
      {"errors", all.errors + shared.failed.load()},
      {"server_rss_kb", during.value("rss_kb", 0L)},
      {"server_cpu_s", during.value("cpu_s", 0.0) - atStart.value("cpu_s", 0.0)},
      {"delivered_per_server_cpu_s",
       static_cast<double>(all.deliveredInWindow) /
           std::max(1e-9, during.value("cpu_s", 0.0) - atStart.value("cpu_s", 0.0))},
      {"server_rss_kb_before", rssBefore},
      {"server_rss_kb_settled", rssSettled},
      {"server_kb_per_client",
       o.clients ? static_cast<double>(rssSettled - rssBefore) / static_cast<double>(o.clients)
                 : 0.0},
  };
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  std::_Exit(0);  // tearing down thousands of sockets one by one says nothing more
}
