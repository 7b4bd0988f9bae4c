// BM_GuestLogin: guest logins per second as the game does them, each four HTTP requests on a
// kept-alive connection: custom-id login (a new account every time), display name, a user-data
// update (the profile a new guest writes; its balance is the server's) and a realtime token.
// Measured against a zandorix-server on one core, three seconds at least:
//
//   taskset -c 2 zandorix-server --port 7400 --data /tmp/zx-bench --io-threads 1
//       --max-http-per-s-per-ip 0 &
//   ZANDORIX_BENCH_SERVER=127.0.0.1:7400 taskset -c 3-7 zandorix-bench
//       --benchmark_filter=GuestLogin --benchmark_min_time=3
//
// Without ZANDORIX_BENCH_SERVER a server is started in this process (unpinned; for a quick look).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

// The server under test: the one named in the environment, or one of our own.
struct Target {
  std::string host = "127.0.0.1", port;
  std::unique_ptr<zx::server::net::Server> server;
  std::thread thread;
  std::filesystem::path dir;

  // The detached thread runs the server until the process ends: destroying it at exit would
  // wait for threads nobody told to stop.
  ~Target() { static_cast<void>(server.release()); }
  Target() = default;
  Target(Target&&) = default;

  static Target& get() {
    static Target target = make();
    return target;
  }
  static Target make() {
    Target t;
    if (const char* named = std::getenv("ZANDORIX_BENCH_SERVER"); named && *named) {
      std::string text(named);
      const auto colon = text.rfind(':');
      t.host = text.substr(0, colon);
      t.port = text.substr(colon + 1);
      return t;
    }
    t.dir =
        std::filesystem::temp_directory_path() / ("zx-bench-login-" + std::to_string(::getpid()));
    zx::server::net::NetSettings s;
    s.port = 0;
    s.dataDir = t.dir.string();
    s.ioThreads = 1;
    s.maxHttpPerSPerIp = 0;
    s.logLevel = "warn";
    auto created = zx::server::net::Server::create(s);
    if (auto* e = std::get_if<std::string>(&created)) {
      fprintf(stderr, "bench server: %s\n", e->c_str());
      std::abort();
    }
    t.server = std::move(std::get<0>(created));
    t.port = std::to_string(t.server->port());
    auto* raw = t.server.get();
    t.thread = std::thread([raw] { raw->run(); });
    t.thread.detach();  // ends with the process
    return t;
  }
};

class Connection {
 public:
  Connection(const std::string& host, const std::string& port) : stream_(io_) {
    tcp::resolver resolver(io_);
    stream_.connect(resolver.resolve(host, port));
    host_ = host + ":" + port;
  }
  // The answer's body; empty on a failure status.
  std::string post(const char* path, const std::string& ticket, const std::string& body,
                   int& status) {
    http::request<http::string_body> req{http::verb::post, path, 11};
    req.set(http::field::host, host_);
    req.set(http::field::content_type, "application/json");
    if (!ticket.empty()) req.set(http::field::authorization, "Bearer " + ticket);
    req.keep_alive(true);
    req.body() = body;
    req.prepare_payload();
    http::write(stream_, req);
    http::response<http::string_body> res;
    http::read(stream_, buffer_, res);
    status = static_cast<int>(res.result_int());
    return std::move(res.body());
  }

 private:
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::string host_;
};

std::atomic<std::uint64_t> nextGuest{0};

void BM_GuestLogin(benchmark::State& state) {
  Target& target = Target::get();
  Connection c(target.host, target.port);
  const std::string run = std::to_string(::getpid()) + "-" + std::to_string(std::time(nullptr));
  const std::string profile = json{{"data",
                                    {{"LoggedType", "Guest"},
                                     {"PlayerName", "Guest12345678"},
                                     {"AvatarIndex", "0"},
                                     {"TitleFirstLogin", "1"}}}}
                                  .dump();
  int status = 0;
  for (auto _ : state) {
    const std::string id = "bench-" + run + "-" + std::to_string(nextGuest++);
    const auto login = json::parse(
        c.post("/v1/login/custom-id", "", json{{"customId", id}}.dump(), status), nullptr, false);
    if (status != 200) {
      state.SkipWithError(("login status " + std::to_string(status)).c_str());
      break;
    }
    const std::string ticket = login["sessionTicket"];
    c.post("/v1/account/display-name", ticket, R"({"displayName":"Guest12345678"})", status);
    if (status != 200) state.SkipWithError("display name refused");
    c.post("/v1/user-data/update", ticket, profile, status);
    if (status != 200) state.SkipWithError("user data refused");
    c.post("/v1/realtime-token", ticket, R"({"appId":"6b1f3c2e-9a47-4d5b-8e21-0c7f5a9d3b64"})",
           status);
    if (status != 200) state.SkipWithError("realtime token refused");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuestLogin)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
