// A whole four-player game on the device's seeded die, driven by presses only.
#include <random>

#include "game/config/prefs_keys.h"
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

using WholeGame = BoardTest;

TEST_F(WholeGame, FourPlayersFromTheFirstRollToTheGameOverDialog) {
  openBoard(4, /*seededDie=*/true);
  // A fixed seed makes the pawn choices repeat from run to run, as the seeded die does for the
  // faces.
  std::mt19937 pick(11);
  int rolls = 0, moves = 0;
  // The cap ends a game that keeps rolling without a winner, and the ASSERT after the loop then
  // reports the roll count.
  while (!game().gameCompletedScreen->activeSelf() && rolls < 5000) {
    if (dieReady() && game().playerTurn != Turn::None) {
      ASSERT_TRUE(pressButton(game().DiceRollButton));
      ++rolls;
      continue;
    }
    std::vector<Button*> offered;
    for (auto* b : game().playerButtons)
      if (b->canBePressed()) offered.push_back(b);
    if (!offered.empty()) {
      ASSERT_TRUE(pressButton(offered[pick() % offered.size()]));
      ++moves;
      continue;
    }
    // Nothing can be pressed while a roll or move is playing out, so time is advanced by one step.
    runtime().step();
  }
  ASSERT_TRUE(game().gameCompletedScreen->activeSelf()) << rolls << " rolls";
  EXPECT_EQ(turn(), "NONE");
  int finished = 0;
  for (Turn c : kAllColours) {
    const bool home = game().totalInHouse(c) == 4;
    finished += home;
    EXPECT_EQ(game().screenOf(c)->activeSelf(), home) << turnValue(c);
  }
  // The game ends when the third colour has all four pawns home. The last colour gets no screen
  // and no win sound.
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(sounds("win"), 3);
  EXPECT_EQ(sounds("dice_roll"), rolls);
  // The sound plays once for each chosen pawn, however many squares it travels.
  EXPECT_EQ(sounds("pawn_step"), moves);
  // Every pawn of a finished colour stands on its own final home square.
  for (int p = 0; p < kPawns; ++p) {
    const Turn c = colourOfPawn(p);
    if (game().totalInHouse(c) == 4) {
      EXPECT_EQ(game().players[p]->position(), pathPosition(c, 56)) << pawnLabel(p);
    }
  }
  EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed), 1);
}

}  // namespace
}  // namespace zx::offline::testing
