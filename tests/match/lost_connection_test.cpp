// An online match whose room connection breaks: the board stops where it stood, whatever was
// under way (the local turn, a bot's pause, a move), and nothing more is thrown, moved, timed or
// sent until a rejoin rebuilds the screen. The player's own leave stops nothing.
#include "game/match/match_notices.h"
#include "game/match/update_player_timer.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using zx::testing::MatchDevice;

namespace {

// Everything a player could see move.
struct Frozen {
  size_t turns;
  uint64_t hash;
  int current;
  size_t raised;
  std::vector<float> rings;
  bool operator==(const Frozen&) const = default;
};

Frozen look(MatchDevice& m) {
  auto& gui = m.gui();
  Frozen f{
      gui.turnHashes.size(), gui.boardHash(), gui.currentPlayerIndex, m.room->raised.size(), {}};
  for (SceneObject* t : gui.PlayersTimers)
    if (auto* ring = t ? t->get<UpdatePlayerTimer>() : nullptr)
      f.rings.push_back(ring->timer ? ring->timer->fillAmount : -1);
  return f;
}

// Seconds of play before the connection breaks: the local turn, bots' pauses and moves, several
// turns on.
class LostConnection : public ::testing::TestWithParam<double> {};

TEST_P(LostConnection, TheBoardStopsWhereItStoodAndNothingMoreIsPlayed) {
  MatchDevice m(3, "ME");
  m.start({"_BOT0", "_BOT1", "_BOT2"}, 3, MyGameMode::Classic, 500,
          {{"m", "ClassicFourPlayer500"}});
  m.autoPlay();
  m.runtime.advance(GetParam());
  auto& gui = m.gui();
  ASSERT_FALSE(gui.FinishWindowActive);
  const size_t turnsAtDrop = gui.turnHashes.size();
  const size_t raisedAtDrop = m.room->raised.size();
  {
    DeviceScope scope(m.device);
    m.room->dropConnection();
  }
  EXPECT_TRUE(gui.halted());
  m.runtime.advance(3);  // a move under way lands as it began
  const Frozen stopped = look(m);
  EXPECT_EQ(stopped.turns, turnsAtDrop) << "no turn begins after the drop";
  EXPECT_EQ(stopped.raised, raisedAtDrop) << "nothing is sent";
  m.runtime.advance(120);
  EXPECT_EQ(look(m), stopped) << "no throw, move, turn or ring in two minutes";
  EXPECT_FALSE(m.canThrow());
  EXPECT_TRUE(m.highlighted().empty());
  EXPECT_EQ(gui.notices->bannerText->text, GameGUIController::kReconnectingText);
}

INSTANTIATE_TEST_SUITE_P(Moments, LostConnection, ::testing::Values(0.5, 2.7, 9.3, 31.0, 64.4));

TEST(LostConnectionByChoice, ALeaveOrUserSwitchOfThePlayersOwnStopsNothing) {
  MatchDevice m(3, "ME");
  m.start({"_BOT0", "RIVAL"}, 0, MyGameMode::Classic);
  {
    DeviceScope scope(m.device);
    m.room->dropConnection(DisconnectCause::ClientRequest);
  }
  EXPECT_FALSE(m.gui().halted());
}

}  // namespace
