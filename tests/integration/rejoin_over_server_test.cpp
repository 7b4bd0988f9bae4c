// Back into a running match over the real server: a headless client killed mid-match
// (SIGKILL) and started again with the same data folder, one sent to the background, and one
// whose TCP connection is cut for a while all finish the match in step with the other device,
// and the coins change by the stake and the prize alone; a client kept away past the grace
// period loses as a leaver does. The server's rooms and the clients run 40 times faster than
// the wall clock, so the grace periods and turn rings are virtual time. Rooms of the
// simulator's phones, each dropping once, come back with every ledger as the places pay.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "match_room.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

extern char** environ;

namespace zx::itest {
namespace {

#ifdef ZX_CLIENT_BINARY
constexpr int kSpeed = 40;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool logSays(const std::string& path, const std::string& what, double seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (readFile(path).find(what) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One headless client at a two-seat table, its report in NAME.out, its log in NAME.log (a
// restart with the same name keeps the data folder, so the same guest logs in).
struct Client {
  pid_t pid = -1;
  std::string out, log;
  nlohmann::json report;
};

Client startClient(const ServerProcess& server, const std::string& name, std::uint16_t port,
                   const std::string& extra = "") {
  Client c;
  c.out = server.dir() + "/" + name + ".out";
  c.log = server.dir() + "/" + name + ".log";
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy exec ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(port) + " --data " + server.dir() +
      "/" + name + " --login guest --table Classic:TwoPlayer:500 --speed " +
      std::to_string(kSpeed) + " --after 12000 " + extra + " >" + c.out + " 2>>" + c.log;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (posix_spawn(&c.pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    c.pid = -1;
  return c;
}

void finish(Client& c) {
  ASSERT_GT(c.pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(c.pid, &status, 0), c.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(c.log).substr(0, 2000);
  std::string text = readFile(c.out);
  c.report = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(c.report.is_object()) << text;
}

void killNow(Client& c) {
  ::kill(c.pid, SIGKILL);
  int status = 0;
  waitpid(c.pid, &status, 0);
}

// Until the server's referee follows a match: from then on a dropped seat is held.
bool matchUnderWay(const ServerProcess& server, double seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    auto health = HttpClient(server.port()).request("GET", "/health", "");
    if (health.status == 200 && health.body["room"]["referee"].value("matches", 0) >= 1)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A player's coins as the server keeps them, read by an observer of its own.
std::int64_t coinsOf(const ServerProcess& server, const std::string& player) {
  HttpClient http(server.port());
  auto login = http.post("/v1/login/custom-id", {{"customId", "observer"}});
  auto r = http.post("/v1/user-data/get", {{"playerId", player}},
                     login.body.value("sessionTicket", std::string()));
  if (r.status != 200 || !r.body["data"].contains("Coins")) return -1;
  return std::stoll(r.body["data"]["Coins"]["value"].get<std::string>());
}

// A loopback proxy in front of the server whose connections can be cut: every open one is
// closed and new ones are refused until the cut is over.
class CuttableProxy {
 public:
  explicit CuttableProxy(std::uint16_t target) : target_(target) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 64);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~CuttableProxy() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    for (auto& [a, b] : pairs_) ::close(a), ::close(b);
  }
  std::uint16_t port() const { return port_; }
  void cutFor(std::chrono::milliseconds span) {
    std::lock_guard lock(mutex_);
    cutUntil_ = std::chrono::steady_clock::now() + span;
    cutNow_ = true;
  }

 private:
  bool cut() {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() < cutUntil_;
  }
  int connectTarget() const {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(target_);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(s);
      return -1;
    }
    return s;
  }
  void run() {
    std::vector<char> buffer(65536);
    while (!stop_) {
      {
        std::lock_guard lock(mutex_);
        if (cutNow_) {
          cutNow_ = false;
          for (auto& [a, b] : pairs_) ::close(a), ::close(b);
          pairs_.clear();
        }
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto& [a, b] : pairs_) fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = client >= 0 && !cut() ? connectTarget() : -1;
        if (server < 0) {
          if (client >= 0) ::close(client);
        } else {
          pairs_.emplace_back(client, server);
        }
      }
      std::vector<size_t> dead;
      for (size_t i = 0; i < pairs_.size() && 1 + 2 * i + 1 < fds.size(); ++i)
        for (int side = 0; side < 2; ++side) {
          const pollfd& f = fds[1 + 2 * i + side];
          if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const int from = side ? pairs_[i].second : pairs_[i].first;
          const int to = side ? pairs_[i].first : pairs_[i].second;
          const ssize_t n = ::read(from, buffer.data(), buffer.size());
          if (n <= 0 || ::write(to, buffer.data(), static_cast<size_t>(n)) != n) dead.push_back(i);
        }
      for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
        if (*it >= pairs_.size()) continue;
        ::close(pairs_[*it].first);
        ::close(pairs_[*it].second);
        pairs_.erase(pairs_.begin() + static_cast<long>(*it));
      }
    }
  }

  std::uint16_t target_, port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  bool cutNow_ = false;
  std::chrono::steady_clock::time_point cutUntil_{};
  std::vector<std::pair<int, int>> pairs_;
  std::thread thread_;
};

class RejoinOverServer : public ::testing::Test {
 protected:
  void startServer(const std::string& graceSeconds) {
    ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0",
                              "--room-clock-speed", std::to_string(kSpeed), "--rejoin-grace-s",
                              graceSeconds}))
        << server.log();
  }
  // The host's room is made before the guest looks for it; true once both play and the
  // referee follows, and then a few turns on (half a second is 20 s of play).
  bool meet(Client& host, Client& guest) {
    const bool met = logSays(host.log, "created room") &&
                     logSays(guest.log, "starting the match") &&
                     logSays(host.log, "starting the match") && matchUnderWay(server);
    if (met) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return met;
  }
  // Both reports agree on the whole match; the coins changed by the stake and the prize.
  void expectOneMatch(const Client& a, const Client& b) {
    for (const Client* c : {&a, &b}) {
      EXPECT_TRUE(c->report["match_over"].get<bool>()) << c->report.dump();
      EXPECT_GT(c->report["turns"].get<int>(), 10) << c->report.dump();
    }
    EXPECT_EQ(a.report["places"], b.report["places"]) << a.report.dump() << "\n" << b.report.dump();
    EXPECT_EQ(a.report["board_hash"], b.report["board_hash"]);
    EXPECT_EQ(a.report["turns"], b.report["turns"]);
    expectCoins(a.report, b.report);
  }
  void expectCoins(const nlohmann::json& winnerOrLoser, const nlohmann::json& other) {
    for (const nlohmann::json* r : {&winnerOrLoser, &other}) {
      const std::string id = (*r)["player_id"];
      const bool won = (*r)["places"].value(id, 0) == 1;
      EXPECT_EQ(coinsOf(server, id), won ? 5000 - 500 + 1000 : 5000 - 500) << id;
    }
  }
  ServerProcess server;
};

TEST_F(RejoinOverServer, AClientKilledMidMatchAndStartedAgainPlaysItToTheEnd) {
  startServer("600");
  Client a = startClient(server, "a", server.port());
  ASSERT_TRUE(logSays(a.log, "created room"));
  Client b = startClient(server, "b", server.port());
  ASSERT_TRUE(meet(a, b)) << readFile(b.log).substr(0, 3000);
  killNow(b);
  Client again = startClient(server, "b", server.port());
  finish(a);
  finish(again);
  EXPECT_TRUE(again.report.value("rejoined", false)) << again.report.dump();
  EXPECT_FALSE(a.report.value("rejoined", false));
  expectOneMatch(a, again);
}

TEST_F(RejoinOverServer, FiveSecondsInTheBackgroundDoNotForfeitTheMatch) {
  startServer("60");
  Client a = startClient(server, "a", server.port());
  ASSERT_TRUE(logSays(a.log, "created room"));
  Client b = startClient(server, "b", server.port(), "--background 40:5");
  finish(a);
  finish(b);
  EXPECT_EQ(b.report["places"].size(), 2u) << "no forfeit: " << b.report.dump();
  expectOneMatch(a, b);
}

TEST_F(RejoinOverServer, AConnectionCutForTenSecondsComesBackIntoTheMatch) {
  // The default grace of 60 s is 1.5 s of real time here, too little for a loaded machine to
  // be sure of the reconnection after the cut; the client still gives up after its own 60 s.
  startServer("600");
  CuttableProxy proxy(server.port());
  Client a = startClient(server, "a", server.port());
  ASSERT_TRUE(logSays(a.log, "created room"));
  Client b = startClient(server, "b", proxy.port());
  ASSERT_TRUE(meet(a, b));
  proxy.cutFor(std::chrono::milliseconds(10 * 1000 / kSpeed));
  ASSERT_TRUE(logSays(b.log, "back in the match at", 120)) << readFile(b.log).substr(0, 4000);
  finish(a);
  finish(b);
  EXPECT_TRUE(b.report.value("rejoined", false)) << b.report.dump();
  expectOneMatch(a, b);
}

TEST_F(RejoinOverServer, AClientKeptAwayPastTheGracePeriodLosesAsALeaver) {
  startServer("60");
  Client a = startClient(server, "a", server.port());
  ASSERT_TRUE(logSays(a.log, "created room"));
  Client b = startClient(server, "b", server.port());
  ASSERT_TRUE(meet(a, b));
  killNow(b);
  finish(a);
  const std::string aId = a.report["player_id"];
  EXPECT_EQ(a.report["places"].value(aId, 0), 1) << a.report.dump();
  ASSERT_EQ(a.report["places"].size(), 2u) << a.report.dump();
  for (auto& [id, place] : a.report["places"].items()) {
    if (id == aId) continue;
    EXPECT_EQ(place, 2) << "the leaver comes last";
    EXPECT_EQ(coinsOf(server, id), 5000 - 500) << "the stake stays lost";
  }
  EXPECT_EQ(coinsOf(server, aId), 5000 - 500 + 1000);
  EXPECT_TRUE(logSays(server.dir() + "/server.log", "event=seat_given_up", 1)) << server.log();
}
#endif

struct DropRoom {
  int players, humans;
  double leaveRate;
};

// Phones of the simulator through the real server, each losing its connection once mid-match
// (a phone may leave besides): every one still in comes back into its seat, every board agrees
// with the others' and the referee's, and every player's coins moved by exactly the stake and
// the prize that the referee's places pay.
TEST(DropsOverServer, PhonesComeBackAndEveryLedgerFollowsTheRefereesPlaces) {
  ServerProcess server;
  ASSERT_TRUE(server.start(
      {"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0", "--max-conn-per-ip", "0"}))
      << server.log();
  const DropRoom rooms[] = {{2, 2, 0}, {4, 4, 0}, {4, 3, 0.4}, {3, 3, 0}};
  std::vector<sim::MatchRoomConfig> configs;
  for (const DropRoom& room : rooms) {
    sim::MatchRoomConfig c;
    c.players = room.players;
    c.humans = room.humans;
    c.leaveRate = room.leaveRate;
    c.dropRate = 1;
    c.mode = MyGameMode::Quick;
    c.seed = 7100 + configs.size();
    c.serverUrl = "ws://127.0.0.1:" + std::to_string(server.port());
    c.timeScale = 60;     // as the other rooms over the server: a loaded machine keeps up
    c.maxSeconds = 3600;  // a Quick match takes a fraction of it
    configs.push_back(c);
  }
  const auto results = sim::playMatchRooms(configs, static_cast<int>(configs.size()));
  int drops = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    SCOPED_TRACE("room " + std::to_string(i));
    ASSERT_TRUE(r.started) << r.failure << "\n" << server.log();
    EXPECT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_TRUE(r.refereed) << r.failure;
    EXPECT_GT(r.refereeTurns, 10);
    EXPECT_EQ(r.refereeDesyncs, 0);
    EXPECT_EQ(r.ledgerMismatches, 0) << r.failure;
    EXPECT_EQ(r.toldMatchLost, 0);
    EXPECT_GE(r.rejoins + r.leavers, r.drops);
    drops += r.drops;
  }
  EXPECT_GE(drops, 4);
}

}  // namespace
}  // namespace zx::itest
