// Pawns pressed the way a player presses them: a tap at the pawn's centre, through the draw
// order and the hit test a phone uses. Opponents share the "Star" squares, so a pawn that may be
// chosen must be drawn above every pawn standing on its square.
#include <random>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

class PawnTaps : public BoardTest {
 protected:
  const view::DrawList& drawn() {
    list_.build(device().scene());
    return list_;
  }
  // Where in the drawing order the pawn's own picture comes, or -1 when it is not drawn.
  int drawIndex(int pawn) {
    const auto& items = drawn().items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].object == game().players[pawn]) return static_cast<int>(i);
    return -1;
  }
  Component* widgetAtCentre(int pawn) {
    return drawn().widgetAt(game().players[pawn]->worldPosition());
  }
  bool tapCentre(int pawn) {
    const auto& list = drawn();
    view::GestureRouter input(device());
    DeviceScope scope(device());
    return input.tap(game().players[pawn]->worldPosition(), list);
  }
  bool offered(int pawn) { return game().playerButtons[pawn]->canBePressed(); }

  // Every offered pawn is drawn after every other shown pawn on the same spot.
  void expectOfferedOnTop() {
    for (int p = 0; p < kPawns; ++p) {
      if (!offered(p)) continue;
      for (int q = 0; q < kPawns; ++q) {
        if (offered(q) || !game().players[q]->activeInHierarchy()) continue;
        if (game().players[q]->worldPosition() != game().players[p]->worldPosition()) continue;
        EXPECT_GT(drawIndex(p), drawIndex(q)) << pawnLabel(p) << " is drawn under " << pawnLabel(q);
      }
    }
  }

  view::DrawList list_;
};

// Yellow I stops on red's entry Star; red I, created before it and so drawn under it, comes out
// onto the same Star and is then the only red pawn that may move.
TEST_F(PawnTaps, AnOfferedPawnUnderAnOpponentOnAStarTakesTheTap) {
  openBoard(4);
  roll(1), roll(1), roll(1);  // red, blue and green pass
  ASSERT_EQ(turn(), "YELLOW");
  for (int face : {6, 6, 6, 1}) move(face, yellow(0));
  ASSERT_EQ(turn(), "RED");
  move(6, red(0));
  ASSERT_EQ(square(red(0)), "Star");
  ASSERT_EQ(square(yellow(0)), "Star");
  ASSERT_EQ(game().players[red(0)]->worldPosition(), game().players[yellow(0)]->worldPosition());

  roll(3);
  ASSERT_TRUE(offered(red(0)));
  expectOfferedOnTop();
  EXPECT_EQ(widgetAtCentre(red(0)), game().playerButtons[red(0)]);
  ASSERT_TRUE(tapCentre(red(0))) << "the tap went to the yellow pawn on top";
  ASSERT_TRUE(runtime().runUntil([&] { return dieReady(); }, 5));
  EXPECT_EQ(game().playerSteps[red(0)], 4);
  EXPECT_EQ(game().playerSteps[yellow(0)], 14);
}

// A whole seeded game played by taps alone: every choice taps the centre of an offered pawn, so
// any offered pawn hidden under another one stalls the game here.
TEST_F(PawnTaps, AWholeGameIsPlayedByTapsAtPawnCentres) {
  openBoard(4, /*seededDie=*/true);
  std::mt19937 pick(5);
  int choices = 0;
  while (!game().gameCompletedScreen->activeSelf() && choices < 3000) {
    if (dieReady() && game().playerTurn != Turn::None) {
      ASSERT_TRUE(pressButton(game().DiceRollButton));
      continue;
    }
    std::vector<int> movable;
    for (int p = 0; p < kPawns; ++p)
      if (offered(p)) movable.push_back(p);
    if (movable.empty()) {
      runtime().step();
      continue;
    }
    expectOfferedOnTop();
    const int pawn = movable[pick() % movable.size()];
    ASSERT_TRUE(tapCentre(pawn)) << pawnLabel(pawn) << " could not be tapped, choice " << choices;
    ++choices;
  }
  EXPECT_TRUE(game().gameCompletedScreen->activeSelf()) << choices << " choices";
}

}  // namespace
}  // namespace zx::offline::testing
