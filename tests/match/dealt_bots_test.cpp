// A bot at a table whose dice the server deals: it throws only what the server sent (actor 0),
// waits for it when its pause is over first, and throws what the revealed seed gives once the
// match is settled.
#include <algorithm>

#include "rules/dice_seed.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using namespace zx::rules;
using zx::testing::MatchDevice;

namespace {

constexpr uint8_t kDealtRoll = 50, kRevealedSeed = 181;
constexpr int kDealer = 0;  // the server raises as actor 0

DiceSeed dealerSeed(std::uint8_t b) {
  DiceSeed seed;
  seed.bytes[0] = b;
  return seed;
}

// ME (player 0) against one bot (player 1), who moves first.
struct BotTable {
  DiceSeed seed = dealerSeed(9);
  MatchDevice m{1, "ME"};
  BotTable() {
    m.start({"_BOT0"}, 1, MyGameMode::Classic, 500,
            {{"sh", seed.hashHex()}, {"bt", formatBotScript(seed.botPauses())}});
  }
  void deal(const std::string& roll, int actor = kDealer) {
    DeviceScope scope(m.device);
    m.room->deliver(kDealtRoll, roll, actor);
  }
  bool botWaits() { return m.ludo().awaitingBotThrow(); }
  int botPawnsOut() {
    int n = 0;
    for (int k = 0; k < kPawnsPerSeat; ++k) n += m.board().pawn(m.state().pawnOf(1, k)).isOnBoard;
    return n;
  }
};

TEST(DealtBots, ABotThrowsOnlyWhatTheServerDealtAndWaitsForIt) {
  BotTable t;
  ASSERT_EQ(t.m.state().currentPlayer, 1);
  t.m.runtime.advance(5);  // well past the bot's pause
  EXPECT_TRUE(t.botWaits());
  EXPECT_EQ(t.m.state().phase, TurnPhase::Throw) << "no throw of its own";
  EXPECT_FALSE(t.m.ludo().settled()) << "the bot's throw is still to come";
  t.deal("6;1", 2);  // from a member: the server alone deals
  t.deal("6;0");     // for another player than the one throwing
  t.m.runtime.advance(1);
  EXPECT_TRUE(t.botWaits());
  EXPECT_EQ(t.botPawnsOut(), 0);
  t.deal("6;1");
  t.m.runtime.advance(5);
  EXPECT_EQ(t.botPawnsOut(), 1) << "the six brought a pawn out";
  EXPECT_EQ(t.m.state().currentPlayer, 1) << "and earned another throw";
  EXPECT_TRUE(t.botWaits());
  t.deal("2;1");
  t.m.runtime.runUntil([&] { return t.m.state().currentPlayer == 0; }, 10);
  EXPECT_EQ(t.m.state().currentPlayer, 0) << "the turn passed after the two";
  EXPECT_FALSE(t.botWaits());
}

TEST(DealtBots, ThrowsDealtAheadWaitForTheBotsPause) {
  BotTable t;
  t.deal("6;1");
  t.deal("3;1");
  t.m.runtime.advance(0.5);  // the pause before the first throw is 2 s or more
  EXPECT_EQ(t.botPawnsOut(), 0);
  EXPECT_EQ(t.m.state().phase, TurnPhase::Throw);
  t.m.runtime.runUntil([&] { return t.m.state().currentPlayer == 0; }, 15);
  EXPECT_EQ(t.botPawnsOut(), 1);
  int furthest = -1;
  for (int k = 0; k < kPawnsPerSeat; ++k)
    furthest = std::max(furthest, t.m.board().pawn(t.m.state().pawnOf(1, k)).currentPosition);
  EXPECT_EQ(furthest, 3) << "out with the six, three squares on with the three";
}

TEST(DealtBots, OnceTheSeedIsRevealedTheBotsThrowWhatItGives) {
  BotTable t;
  t.deal("6;1");
  t.m.runtime.runUntil([&] { return t.botPawnsOut() == 1 && t.botWaits(); }, 10);
  ASSERT_TRUE(t.botWaits());
  {
    DeviceScope scope(t.m.device);
    t.m.room->deliver(kRevealedSeed, t.seed.hex(), kDealer);
  }
  t.m.runtime.advance(3);
  EXPECT_FALSE(t.botWaits());
  // The second throw of the match is throw number 1 of the seed.
  EXPECT_EQ(t.m.ludo().steps, t.seed.throwValue(1));
}

}  // namespace
