// A node on PostgreSQL whose database crashes (SIGKILL of the server and its backends, with
// fsync on) in the middle of writes and comes back: the node refuses work with a clear error
// meanwhile, its match plays on, no write it acknowledged is lost and its match's coins are
// booked once, after the database returned.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "match_room.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"
#include "tests/store/throwaway_postgres.h"

namespace zx::itest {
namespace {

using testing::ThrowawayPostgres;
using Rows = std::vector<std::vector<std::string>>;

// Fixed SQL of the test on the node's database; the rows as text.
Rows query(const ThrowawayPostgres& pg, const char* sql) {
  Rows rows;
  PGconn* c = PQconnectdb(pg.conninfo().c_str());
  if (PQstatus(c) == CONNECTION_OK) {
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
      for (int i = 0; i < PQntuples(r); ++i) {
        rows.emplace_back();
        for (int j = 0; j < PQnfields(r); ++j) rows.back().push_back(PQgetvalue(r, i, j));
      }
    else
      ADD_FAILURE() << PQresultErrorMessage(r);
    PQclear(r);
  } else {
    ADD_FAILURE() << PQerrorMessage(c);
  }
  PQfinish(c);
  return rows;
}

template <class Done>
bool waitFor(Done done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// One player writing "Seq" = 1, 2, 3, ... one update after another, as fast as answers come.
class Writer {
 public:
  Writer(std::uint16_t port, Player player) : port_(port), player_(std::move(player)) {}
  ~Writer() { stop(); }
  void start() {
    thread_ = std::thread([this] { loop(); });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int acked() const { return acked_; }
  int sent() const { return sent_; }
  int refused() const { return refused_; }
  // Answers other than 200 and the store's 503, as "status body".
  std::vector<std::string> oddAnswers() {
    std::lock_guard lock(mutex_);
    return odd_;
  }
  const Player& player() const { return player_; }

 private:
  void loop() {
    HttpClient http(port_);
    for (int n = 1; !stop_; ++n) {
      sent_ = n;
      const auto r =
          http.post("/v1/user-data/update",
                    {{"data", {{"Seq", std::to_string(n)}}}, {"isPublic", true}}, player_.ticket);
      if (r.status == 200) {
        acked_ = n;
      } else if (r.status == 503 && r.body.value("error", "") == "ServiceUnavailable" &&
                 r.body.value("message", "").find("storage unavailable") != std::string::npos) {
        ++refused_;
        // A phone's back-off, not a wait for anything: refusals come at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        std::lock_guard lock(mutex_);
        odd_.push_back(std::to_string(r.status) + " " + r.raw);
      }
    }
  }

  std::uint16_t port_;
  Player player_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0}, acked_{0}, refused_{0};
  std::mutex mutex_;
  std::vector<std::string> odd_;
};

int settlementsWaiting(std::uint16_t port) {
  HttpClient http(port);
  const auto r = http.request("GET", "/health", "");
  return r.status == 200 ? r.body.value("settlements_waiting", -1) : -1;
}

TEST(PostgresOutage, TheNodeRefusesWorkKeepsItsMatchAndLosesNoAcknowledgedWriteNorBooksTwice) {
  if (!testing::postgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed";
  auto started = ThrowawayPostgres::start(true);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ThrowawayPostgres>>(started))
      << std::get<std::string>(started);
  auto& pg = *std::get<std::unique_ptr<ThrowawayPostgres>>(started);
  // The password through the environment, as an operator gives it.
  ::setenv("PGPASSWORD", pg.password().c_str(), 1);
  ServerProcess server;
  ASSERT_TRUE(server.start({"--store",
                            "postgresql://zx@127.0.0.1:" + std::to_string(pg.port()) + "/postgres",
                            "--backend-threads", "4", "--max-http-per-s-per-ip", "0",
                            "--max-events-per-s", "0", "--max-conn-per-ip", "0"}))
      << server.log();

  std::vector<std::unique_ptr<Writer>> writers;
  for (int i = 0; i < 4; ++i) {
    auto player = loginPlayer(server.port(), "outage-writer-" + std::to_string(i));
    ASSERT_TRUE(player) << server.log();
    writers.push_back(std::make_unique<Writer>(server.port(), *player));
  }

  // Two phones at a staked table, refereed: the stake is booked when the match starts, the
  // prize when it ends, which is while the database is down.
  sim::MatchRoomConfig match;
  match.players = 2;
  match.humans = 2;
  match.mode = MyGameMode::Quick;
  match.seed = 3030;
  match.serverUrl = "ws://127.0.0.1:" + std::to_string(server.port());
  match.timeScale = 60;
  sim::MatchRoomResult played;
  std::thread phones([&] { played = sim::playMatchRoom(match); });
  struct JoinOnExit {
    std::thread& t;
    ~JoinOnExit() {
      if (t.joinable()) t.join();
    }
  } joinPhones{phones};

  for (auto& w : writers) w->start();
  ASSERT_TRUE(waitFor(
      [&] {
        for (auto& w : writers)
          if (w->acked() < 20) return false;
        return server.log().find("reason=stake") != std::string::npos;
      },
      std::chrono::seconds(120)))
      << server.log();

  pg.crash();
  std::vector<int> refusedBefore;
  for (auto& w : writers) refusedBefore.push_back(w->refused());
  ASSERT_TRUE(waitFor(
      [&] {
        for (std::size_t i = 0; i < writers.size(); ++i)
          if (writers[i]->refused() < refusedBefore[i] + 3) return false;
        return true;
      },
      std::chrono::seconds(60)))
      << server.log();
  // New work is refused with the same clear answer, and the log says why.
  HttpClient newcomer(server.port());
  const auto login = newcomer.post("/v1/login/custom-id", {{"customId", "outage-newcomer"}});
  EXPECT_EQ(login.status, 503) << login.raw;
  EXPECT_EQ(login.body.value("error", ""), "ServiceUnavailable") << login.raw;
  EXPECT_NE(server.log().find("event=store_unreachable store=postgresql"), std::string::npos);

  // The match plays on to its end without the database; its prize waits.
  phones.join();
  ASSERT_TRUE(played.started) << played.failure << "\n" << server.log();
  EXPECT_TRUE(played.finished) << played.failure;
  EXPECT_EQ(played.desyncs, 0) << played.firstDesync;
  EXPECT_TRUE(
      waitFor([&] { return settlementsWaiting(server.port()) > 0; }, std::chrono::seconds(60)))
      << server.log();

  std::vector<int> ackedBeforeReturn;
  for (auto& w : writers) ackedBeforeReturn.push_back(w->acked());
  ASSERT_EQ(pg.restart(), "");
  EXPECT_TRUE(waitFor(
      [&] {
        for (std::size_t i = 0; i < writers.size(); ++i)
          if (writers[i]->acked() <= ackedBeforeReturn[i]) return false;
        return settlementsWaiting(server.port()) == 0;
      },
      std::chrono::seconds(120)))
      << server.log();
  for (auto& w : writers) w->stop();

  // Every acknowledged update is there: the stored value is the last acknowledged one, or a
  // later one whose answer the crash cut off.
  HttpClient reader(server.port());
  for (auto& w : writers) {
    SCOPED_TRACE(w->player().playerId);
    EXPECT_TRUE(w->oddAnswers().empty()) << w->oddAnswers().front();
    const auto r = reader.post("/v1/user-data/get", nlohmann::json::object(), w->player().ticket);
    ASSERT_EQ(r.status, 200) << r.raw;
    const int stored = std::stoi(r.body["data"]["Seq"].value("value", "0"));
    EXPECT_GE(stored, w->acked());
    EXPECT_LE(stored, w->sent());
  }

  // Each human paid the match's stake once and its winner got one prize, and every balance is
  // the sum of its ledger.
  const auto bookings = query(pg,
                              "SELECT reason, count(*), count(DISTINCT player_id) FROM coin_ledger "
                              "WHERE reason IN ('stake', 'prize') GROUP BY reason ORDER BY reason");
  ASSERT_EQ(bookings.size(), 2u) << server.log();
  EXPECT_EQ(bookings[0], (std::vector<std::string>{"prize", "1", "1"}));
  EXPECT_EQ(bookings[1], (std::vector<std::string>{"stake", "2", "2"}));
  EXPECT_EQ(query(pg, "SELECT count(*) FROM match_records")[0][0], "1");
  const auto mismatched = query(
      pg,
      "SELECT u.player_id FROM user_data u LEFT JOIN coin_ledger l ON l.player_id = u.player_id "
      "WHERE u.key = 'Coins' GROUP BY u.player_id, u.value "
      "HAVING coalesce(sum(l.amount), 0) <> convert_from(u.value, 'UTF8')::bigint");
  EXPECT_TRUE(mismatched.empty()) << mismatched.size() << " balances differ from their ledger";
  EXPECT_GE(std::stoi(query(pg, "SELECT count(*) FROM user_data WHERE key = 'Coins'")[0][0]), 2);
}

}  // namespace
}  // namespace zx::itest
