/*
 * Builds one seat at a time and checks how its id decides where its profile comes from. An id
 * holding the bot mark gets random figures at once, drawn from the current device's generator,
 * while another non-empty id sends getUserData and stays empty until step() delivers the answer.
 * The later tests cover the cases in which that answer fails, finds no seat or is not asked for.
 */
#include "game/session/player_object.h"

#include <algorithm>

#include "tests/session/session_fixture.h"

namespace zx {
namespace {

using PlayerObjectTest = SessionTest;

TEST_F(PlayerObjectTest, AnIdContainingTheBotMarkIsABotAndAsksNothing) {
  // The mark counts at the start, in the middle and at the end of the id, and alone.
  for (const char* id : {"_BOT0", "_BOT3", "x_BOTy", "player_BOT", "_BOT"}) {
    PlayerObject seat("Guest123456", id, picture("a"));
    EXPECT_TRUE(seat.isBot) << id;
    EXPECT_TRUE(seat.isActive);
    EXPECT_EQ(seat.name, "Guest123456");
    EXPECT_EQ(seat.id, id);
    ASSERT_TRUE(seat.data.hasData()) << id;
    EXPECT_EQ(seat.data.data->size(), 5u);
  }
  EXPECT_TRUE(backend->calls().empty());
}

TEST_F(PlayerObjectTest, OtherIdsAreHumansWhoseProfileIsFetched) {
  // Near misses: the mark is matched with its underscore and in capitals, and a zero does not pass
  // for the O.
  for (const char* id : {"_bot1", "BOT", "_B0T2"}) {
    backend->addPlayer(id, {{"Coins", "42"}});
    PlayerObject seat("n", id, nullptr);
    EXPECT_FALSE(seat.isBot) << id;
    EXPECT_FALSE(seat.data.hasData()) << "data stays empty until the answer";
    step();
    ASSERT_TRUE(seat.data.hasData()) << id;
    EXPECT_EQ(seat.data.GetCoins(), 42);
    ASSERT_NE(backend->last("getUserData"), nullptr);
    EXPECT_EQ(backend->last("getUserData")->args.at(0), id);
  }
}

TEST_F(PlayerObjectTest, BotProfilesStayInTheirRanges) {
  // Each minimum starts far above its range and each maximum below it, so the first sample
  // replaces all four.
  int minGames = 1 << 30, maxGames = 0, minWins = 1 << 30, maxWins = 0;
  // With 4000 draws from 500 game counts, a given end is missed with a chance of about e^-8, or
  // 0.03 percent.
  for (int i = 0; i < 4000; ++i) {
    PlayerObject seat("b", "_BOT1", nullptr);
    const MyPlayerData& d = seat.data;
    const int games = d.GetPlayedGamesCount();
    const int two = d.GetTwoPlayerWins(), four = d.GetFourPlayerWins();
    const int earnings = d.GetTotalEarnings(), coins = d.GetCoins();
    ASSERT_TRUE(games >= 500 && games <= 999) << games;
    ASSERT_TRUE(two >= 1 && two <= 249) << two;
    ASSERT_TRUE(four >= 1 && four <= 249) << four;
    ASSERT_TRUE(earnings >= 1000000 && earnings <= 4999900) << earnings;
    ASSERT_TRUE(coins >= 100 && coins <= 999900) << coins;
    ASSERT_EQ(earnings % 100, 0);
    ASSERT_EQ(coins % 100, 0);
    minGames = std::min(minGames, games), maxGames = std::max(maxGames, games);
    minWins = std::min(minWins, two), maxWins = std::max(maxWins, two);
  }
  // Both ends of the inclusive ranges are reached.
  EXPECT_EQ(minGames, 500);
  EXPECT_EQ(maxGames, 999);
  EXPECT_EQ(minWins, 1);
  EXPECT_EQ(maxWins, 249);
}

TEST_F(PlayerObjectTest, BotProfileDrawsInTheSharedOrder) {
  EngineDevice& twin = runtime.add(deviceConfig("twin", 99));
  // Both generators start from the same seed, so equal draws in equal order give equal figures.
  device.random().seed(99);
  PlayerObject seat("b", "_BOT2", nullptr);
  DeviceScope twinScope(twin);
  Random& r = twin.random();
  // Declarators are initialised from left to right, so these draws happen in the written order;
  // swapping two would pair figures with the wrong draws.
  const int games = r.range(500, 1000), two = r.range(1, 250), four = r.range(1, 250);
  const int earnings = 100 * r.range(10000, 50000), coins = 100 * r.range(1, 10000);
  EXPECT_EQ(seat.data.GetPlayedGamesCount(), games);
  EXPECT_EQ(seat.data.GetTwoPlayerWins(), two);
  EXPECT_EQ(seat.data.GetFourPlayerWins(), four);
  EXPECT_EQ(seat.data.GetTotalEarnings(), earnings);
  EXPECT_EQ(seat.data.GetCoins(), coins);
}

TEST_F(PlayerObjectTest, FetchSeesOnlyPublicRecords) {
  backend->addPlayer("rival", {{"Coins", "900"}});
  backend->setValue("rival", "Secret", "x", /*isPublic=*/false);
  PlayerObject seat("rival", "rival", nullptr);
  step();
  EXPECT_EQ(seat.data.GetCoins(), 900);
  EXPECT_FALSE(seat.data.hasKey("Secret"));
}

TEST_F(PlayerObjectTest, FailedFetchLeavesTheSeatEmpty) {
  backend->addPlayer("rival", {{"Coins", "900"}});
  backend->failNext(1);
  PlayerObject seat("rival", "rival", nullptr);
  // One frame delivers the failure; the second would show a retry filling the seat.
  step(2);
  EXPECT_FALSE(seat.data.hasData());
  EXPECT_EQ(seat.data.GetCoins(), 0);
}

TEST_F(PlayerObjectTest, AnswerForAGoneSeatIsDropped) {
  backend->addPlayer("rival", {{"Coins", "900"}});
  auto seat = std::make_shared<PlayerObject>("rival", "rival", nullptr);
  // The constructor has already sent the request, so its answer is pending when the seat goes.
  EXPECT_EQ(backend->count("getUserData"), 1);
  seat.reset();
  step();  // the answer finds no seat; under ASan a stale write would show here
  SUCCEED();
}

TEST_F(PlayerObjectTest, WithoutBackendTheSeatStaysEmpty) {
  device.provide<Backend>(nullptr);
  PlayerObject seat("rival", "rival", nullptr);
  step();
  EXPECT_FALSE(seat.isBot);
  EXPECT_FALSE(seat.data.hasData());
}

TEST_F(PlayerObjectTest, EmptyIdFetchesNothing) {
  PlayerObject seat("nobody", "", nullptr);
  step();
  EXPECT_EQ(backend->count("getUserData"), 0)
      << "an empty id would read the local player's own data";
  EXPECT_FALSE(seat.data.hasData());
}

}  // namespace
}  // namespace zx
