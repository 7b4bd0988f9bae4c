// The turn ring's warning ends when the ring is paused, runs empty or is hidden, instead of
// playing on into the next turn.
#include <gtest/gtest.h>

#include "game/match/update_player_timer.h"
#include "tests/match/match_fixture.h"

namespace zx::testing {
namespace {

TEST(TimerWarning, StopsWhenTheRingRunsEmpty) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  m.runtime.advance(15.1);
  ASSERT_EQ(m.sounds("warning"), 1);
  EXPECT_TRUE(headless::audioOf(m.device).stopped.empty());
  m.runtime.advance(5.0);
  EXPECT_EQ(headless::audioOf(m.device).stopped, (std::vector<std::string>{"warning"}));
}

TEST(TimerWarning, StopsWhenTheThrowPausesTheRing) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  m.runtime.advance(15.5);
  ASSERT_EQ(m.sounds("warning"), 1);
  m.throwLocal(3);
  EXPECT_EQ(headless::audioOf(m.device).stopped, (std::vector<std::string>{"warning"}));
  m.runtime.advance(3);
  EXPECT_EQ(headless::audioOf(m.device).stopped.size(), 1u) << "stopped once";
}

}  // namespace
}  // namespace zx::testing
