// Matchmaking through the real server: in-process phones on the WebSocket and HTTP clients,
// logged in as guests, their clocks paced to the wall clock (40 virtual seconds per real one).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/harness/table_fixture.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

using testing::TablePhone;

constexpr double kFrame = 1.0 / 30;

class MatchmakingOverServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
        << server.log();
    tables =
        std::make_unique<testing::TableFixture>("ws://127.0.0.1:" + std::to_string(server.port()));
  }
  void TearDown() override { tables.reset(); }
  static bool seatedWith(const TablePhone& p, const TablePhone& other) {
    const auto& ids = p.gm().opponentsIDs;
    return std::find(ids.begin(), ids.end(), other.id()) != ids.end();
  }

  ServerProcess server;
  std::unique_ptr<testing::TableFixture> tables;
};

TEST_F(MatchmakingOverServer, TheSameTableMeetsWithBotsInTheOtherSeatsAndAnotherStakeNever) {
  TablePhone& a = tables->addPhone();
  TablePhone& b = tables->addPhone();
  TablePhone& c = tables->addPhone();
  tables->chooseTable(a, MyGameMode::Classic, MyGameType::FourPlayer, 2000);
  ASSERT_TRUE(tables->runUntil([&] { return a.room().inRoom(); }, 20));
  tables->chooseTable(c, MyGameMode::Classic, MyGameType::FourPlayer, 10000);
  tables->chooseTable(b, MyGameMode::Classic, MyGameType::FourPlayer, 2000);
  ASSERT_TRUE(tables->runUntil([&] { return a.startedAt >= 0 && b.startedAt >= 0; }, 60));
  EXPECT_TRUE(seatedWith(a, b) && seatedWith(b, a));
  EXPECT_FALSE(seatedWith(c, a) || seatedWith(c, b));
  const std::vector<std::string> onA{b.id(), "_BOT1", "_BOT2"}, onB{a.id(), "_BOT1", "_BOT2"};
  EXPECT_EQ(a.gm().opponentsIDs, onA);
  EXPECT_EQ(b.gm().opponentsIDs, onB);
  // The host's wait ran from b's arrival; its bots came one second apart after it. The wait
  // restarts on a message that follows b's arrival through the server, so the upper bound
  // allows a slow real round trip, which the 40x clock magnifies (40 ms real is 1.6 s here).
  // A wait that restarted again would still be ten seconds late.
  constexpr double kRoundTrip = 2.0;
  for (int i = 1; i < 3; ++i) {
    const double wait = a.botAt[i] - a.seatedAt[0];
    EXPECT_GE(wait, 13.0 + i - kFrame) << "slot " << i;
    EXPECT_LE(wait, 13.9 + i + kRoundTrip) << "slot " << i;
  }
  EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues);
  EXPECT_EQ(a.gm().firstPlayerInGame, b.gm().firstPlayerInGame);
}

TEST_F(MatchmakingOverServer, APrivateRoomIsJoinedByItsCodeAndStartsOnlyFromItsCreator) {
  TablePhone& a = tables->addPhone();
  TablePhone& b = tables->addPhone();
  tables->createPrivate(a, 500);
  ASSERT_TRUE(tables->runUntil([&] { return a.room().inRoom(); }, 20));
  const std::string code = a.room().roomName();
  EXPECT_EQ(code.size(), 8u);
  tables->joinByCode(b, code);
  ASSERT_TRUE(tables->runUntil([&] { return seatedWith(a, b) && seatedWith(b, a); }, 20));
  tables->runFor(20);
  EXPECT_LT(a.startedAt, 0);
  EXPECT_EQ(a.gm().opponentsIDs, (std::vector<std::string>{b.id(), "", ""}));
  tables->on(a, [&] { a.screen()->StartGamePrivate(); });
  ASSERT_TRUE(tables->runUntil([&] { return a.startedAt >= 0 && b.startedAt >= 0; }, 20));
}

}  // namespace
}  // namespace zx::itest
