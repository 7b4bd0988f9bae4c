// Separate client processes, headless, log in as guests against the real server, pick the same
// table from the command line, meet, play the whole match with the autopilot and report the
// same places and the same last board hash.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/store/sqlite_store.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

#ifdef ZX_CLIENT_BINARY
struct Client {
  FILE* out = nullptr;
  nlohmann::json report;
};

// Starts one client at `table`, its match `speed` times faster than the real clock; its
// report is read by finish().
Client start(const ServerProcess& server, const std::string& table, const std::string& name,
             int speed = 40, const std::string& more = "") {
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(server.port()) + " --data " +
      server.dir() + "/" + name + " --login guest" +
      (table.empty()
           ? std::string(" --after 30")
           : " --table " + table + more + " --speed " + std::to_string(speed) + " --after 12000") +
      " 2>>" + server.dir() + "/" + name + ".log";
  return Client{::popen(command.c_str(), "r"), {}};
}

void finish(Client& c) {
  ASSERT_TRUE(c.out);
  std::string text;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, c.out)) text += buffer;
  EXPECT_EQ(::pclose(c.out), 0);
  c.report = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(c.report.is_object()) << text;
}

int humansIn(const nlohmann::json& places) {
  int n = 0;
  for (auto& [id, place] : places.items()) n += id.find("_BOT") == std::string::npos;
  return n;
}

TEST(TableEndToEnd, ClientsThatPickTheSameTableMeetAndAgreeOnTheResult) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
      << server.log();
  // Two humans and two bots at one table, four humans at another, at the same time.
  std::vector<Client> four, two;
  for (int i = 0; i < 4; ++i)
    four.push_back(start(server, "Quick:FourPlayer:2000", "four" + std::to_string(i)));
  for (int i = 0; i < 2; ++i)
    two.push_back(start(server, "Quick:FourPlayer:500", "two" + std::to_string(i)));
  for (auto* group : {&four, &two})
    for (Client& c : *group) finish(c);

  auto expectAgreement = [](const std::vector<Client>& group, int humans) {
    const nlohmann::json& first = group[0].report;
    EXPECT_TRUE(first["match_over"].get<bool>()) << first.dump();
    EXPECT_EQ(first["places"].size(), 4u) << first.dump();
    EXPECT_EQ(humansIn(first["places"]), humans) << first.dump();
    EXPECT_GT(first["turns"].get<int>(), 10);
    for (const Client& c : group) {
      EXPECT_TRUE(c.report["match_over"].get<bool>()) << c.report.dump();
      EXPECT_TRUE(c.report["places"].contains(c.report["player_id"].get<std::string>()));
      EXPECT_EQ(c.report["places"], first["places"]) << c.report.dump() << "\n" << first.dump();
      EXPECT_EQ(c.report["board_hash"], first["board_hash"]);
      EXPECT_EQ(c.report["turns"], first["turns"]);
    }
  };
  {
    SCOPED_TRACE("four humans");
    expectAgreement(four, 4);
  }
  {
    SCOPED_TRACE("two humans and two bots");
    expectAgreement(two, 2);
  }
}

// Guests started in the same instant on one table: the server's join-or-create seats them in
// full rooms of humans, and the devices of each room agree on every place and the board.
TEST(TableEndToEnd, GuestsStartedTogetherMeetInFullRoomsOfHumans) {
  struct Case {
    const char* table;
    int guests, seats;
  };
  for (const Case c : {Case{"Classic:TwoPlayer:500", 6, 2}, Case{"Classic:FourPlayer:500", 8, 4}}) {
    SCOPED_TRACE(c.table);
    ServerProcess server;
    ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
        << server.log();
    std::vector<Client> guests;
    for (int i = 0; i < c.guests; ++i)
      guests.push_back(start(server, c.table, "guest" + std::to_string(i), 100));
    // A room is known by its players: every place goes to a human, the loser's too.
    std::map<std::vector<std::string>, std::vector<const Client*>> rooms;
    for (Client& g : guests) {
      finish(g);
      std::vector<std::string> players;
      for (auto& [id, place] : g.report["places"].items()) players.push_back(id);
      EXPECT_EQ(static_cast<int>(players.size()), c.seats) << g.report.dump();
      EXPECT_EQ(humansIn(g.report["places"]), c.seats) << "a bot sat down: " << g.report.dump();
      rooms[players].push_back(&g);
    }
    EXPECT_EQ(static_cast<int>(rooms.size()), c.guests / c.seats);
    for (auto& [players, devices] : rooms) {
      ASSERT_EQ(static_cast<int>(devices.size()), c.seats);
      const nlohmann::json& first = devices[0]->report;
      for (const Client* d : devices) {
        EXPECT_TRUE(d->report["match_over"].get<bool>()) << d->report.dump();
        EXPECT_EQ(d->report["places"], first["places"]) << d->report.dump() << "\n" << first.dump();
        EXPECT_EQ(d->report["board_hash"], first["board_hash"]);
        EXPECT_FALSE(d->report["board_hash"].get<std::string>().empty());
      }
    }
  }
}
// VS COMPUTER after a guest login: a table of the player and bots on the server, which books the
// stake, the prize and the statistics from the places it saw; the menu shows that balance after
// a restart.
TEST(TableEndToEnd, AMatchAgainstTheComputerIsPlayedForTheServersCoins) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
      << server.log();
  Client match = start(server, "Classic:TwoPlayer:500", "computer", 100, " --vs-computer");
  finish(match);
  const nlohmann::json& r = match.report;
  ASSERT_TRUE(r["match_over"].get<bool>()) << r.dump();
  const std::string me = r["player_id"];
  ASSERT_EQ(r["places"].size(), 2u) << r.dump();
  EXPECT_TRUE(r["places"].contains("_BOT0")) << r.dump();
  const bool won = r["places"][me] == 1;
  const std::int64_t expected = 5000 - 500 + (won ? 1000 : 0);

  Client again = start(server, "", "computer");
  finish(again);
  EXPECT_EQ(again.report["screen"], "MenuScene") << again.report.dump();
  EXPECT_EQ(again.report["coins"], expected) << again.report.dump();

  server.kill(SIGTERM);
  ASSERT_EQ(server.wait(std::chrono::seconds(10)), 0);
  auto opened = server::openSqliteStore(server.dir() + "/zandorix.sqlite3");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<server::AccountStore>>(opened));
  auto& store = *std::get<std::unique_ptr<server::AccountStore>>(opened);
  std::vector<std::string> rows;
  for (const auto& row : store.ledgerOf(me).value)
    rows.push_back(row.reason + " " + std::to_string(row.amount));
  std::vector<std::string> booked{"initial 5000", "stake -500"};
  if (won) booked.push_back("prize 1000");
  EXPECT_EQ(rows, booked);
  auto data = store.getUserData(me).value;
  EXPECT_EQ(data["Coins"].value, std::to_string(expected));
  EXPECT_EQ(data["GamesPlayed"].value, "1");
  EXPECT_EQ(data["TwoPlayerWins"].value, won ? "1" : "0");
  EXPECT_EQ(data["TotalEarnings"].value, won ? "1000" : "0");
  EXPECT_EQ(store.matchesOf(me, 10).value.size(), 1u) << "the match's record is kept";
}
#endif

}  // namespace
}  // namespace zx::itest
