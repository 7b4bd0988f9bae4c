// The board's rules as plain functions: turn order, move plans, capture order, finishing.
#include "game/offline/offline_rules.h"

#include <gtest/gtest.h>

namespace zx::offline {
namespace {

// Checks the rule functions directly, with no board, scene or clock, mostly through tables of
// cases. A move is covered in the order a turn uses it: planMove gives the entries to walk and the
// next turn, captureOrder and isCapture decide who goes home, and applyFinishing then skips
// finished colours or ends the game. The constant is the path length passed to the move functions.
// A pawn's steps run from 0 in the yard to 57 at home, so a pawn with n steps stands on entry n -
// 1.
constexpr int L = 57;

TEST(OfflineRules, TurnOrderCyclesThroughTheColoursInPlay) {
  struct Case {
    int players;
    std::vector<Turn> cycle;
  };
  const Case cases[] = {
      {2, {Turn::Red, Turn::Green}},
      {3, {Turn::Yellow, Turn::Red, Turn::Blue}},
      {4, {Turn::Red, Turn::Blue, Turn::Green, Turn::Yellow}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstTurn(c.players), c.cycle.front()) << c.players;
    // The modulo wraps the last colour round to the first, so the whole cycle is checked and not
    // just its inner steps.
    for (size_t i = 0; i < c.cycle.size(); ++i)
      EXPECT_EQ(nextTurn(c.cycle[i], c.players), c.cycle[(i + 1) % c.cycle.size()])
          << c.players << " players, " << i;
  }
  // A colour out of play keeps its value.
  EXPECT_EQ(nextTurn(Turn::Green, 3), Turn::Green);
  EXPECT_EQ(nextTurn(Turn::Blue, 2), Turn::Blue);
}

TEST(OfflineRules, MovePlans) {
  // Input is steps and roll; the other fields are the expected plan. First and last are the path
  // entries walked, both included: 10 steps and a roll of 6 give entries 10 to 15 and 16 steps.
  struct Case {
    int steps, roll;
    MoveKind kind;
    int newSteps, first, last;
    Turn next;
    bool lastMover;
  };
  const Case cases[] = {
      {0, 6, MoveKind::LeaveYard, 1, 0, 0, Turn::Red, true},
      {0, 5, MoveKind::None, 0, 0, -1, Turn::None, false},
      {1, 1, MoveKind::Ordinary, 2, 1, 1, Turn::Blue, true},  // a single position
      {10, 6, MoveKind::Ordinary, 16, 10, 15, Turn::Red, true},
      {10, 5, MoveKind::Ordinary, 15, 10, 14, Turn::Blue, true},
      {54, 3, MoveKind::Home, 57, 54, 56, Turn::Red, false},
      {51, 6, MoveKind::Home, 57, 51, 56, Turn::Red,
       false},  // a 6 home: one further turn, as any home
      {54, 4, MoveKind::None, 0, 0, -1, Turn::None, false},
      {57, 1, MoveKind::None, 0, 0, -1, Turn::None, false},
  };
  for (const auto& c : cases) {
    // Red among four players, so a plain move passes to blue, while a 6 or reaching home keeps the
    // turn with red.
    const MovePlan plan = planMove(Turn::Red, c.steps, c.roll, L, 4);
    SCOPED_TRACE(::testing::Message() << "steps " << c.steps << " roll " << c.roll);
    EXPECT_EQ(plan.kind, c.kind);
    // For a refused move only the kind is checked. From 54 steps a 3 lands exactly on 57, but a 4
    // would overshoot and is refused.
    if (c.kind == MoveKind::None) continue;
    EXPECT_EQ(plan.newSteps, c.newSteps);
    EXPECT_EQ(plan.firstEntry, c.first);
    EXPECT_EQ(plan.lastEntry, c.last);
    EXPECT_EQ(plan.nextTurn, c.next);
    EXPECT_EQ(plan.setsLastMover, c.lastMover);
  }
}

TEST(OfflineRules, AMoveThatIsNotASixPassesByTheCountsTable) {
  // The same colour passes to different colours depending on the count: green to red with two
  // players, to yellow with four.
  EXPECT_EQ(planMove(Turn::Green, 5, 2, L, 2).nextTurn, Turn::Red);
  EXPECT_EQ(planMove(Turn::Green, 5, 2, L, 4).nextTurn, Turn::Yellow);
  EXPECT_EQ(planMove(Turn::Yellow, 5, 2, L, 3).nextTurn, Turn::Red);
  EXPECT_EQ(planMove(Turn::Blue, 5, 2, L, 3).nextTurn, Turn::Yellow);
}

TEST(OfflineRules, ThreeFromHomeIsMovableOnOneToThreeOnly) {
  // From 54 steps a roll of 1, 2 or 3 fits in the path and a larger one does not.
  for (int roll = 1; roll <= 6; ++roll) EXPECT_EQ(isMovable(L - 3, L, roll), roll <= 3) << roll;
  // isMovable covers pawns already out, so it refuses a yard pawn even on a 6. mayChoose also
  // accepts leaving the yard, and both are needed to tell the two cases apart.
  EXPECT_FALSE(isMovable(0, L, 6));
  EXPECT_TRUE(mayChoose(0, L, 6));
  EXPECT_FALSE(mayChoose(L, L, 1));
}

TEST(OfflineRules, CaptureOrderByPlayerCount) {
  using V = std::vector<Turn>;
  // The lists are compared in order, and that order is not the turn order: for red it is green,
  // blue, yellow. The mover is never in its own list.
  EXPECT_EQ(captureOrder(Turn::Red, 4), (V{Turn::Green, Turn::Blue, Turn::Yellow}));
  EXPECT_EQ(captureOrder(Turn::Yellow, 4), (V{Turn::Red, Turn::Green, Turn::Blue}));
  EXPECT_EQ(captureOrder(Turn::Red, 3), (V{Turn::Yellow, Turn::Blue}));
  EXPECT_EQ(captureOrder(Turn::Blue, 3), (V{Turn::Red, Turn::Yellow}));
  EXPECT_EQ(captureOrder(Turn::Yellow, 3), (V{Turn::Red, Turn::Blue}));
  EXPECT_EQ(captureOrder(Turn::Green, 2), (V{Turn::Red}));
  // A colour that is not playing has nobody to capture.
  EXPECT_TRUE(captureOrder(Turn::Green, 3).empty());
  EXPECT_TRUE(isCapture("Track 07", "Track 07"));
  // Equal names mean the same square, except for "Star", which many squares share and where nobody
  // is captured.
  EXPECT_FALSE(isCapture("Star", "Star"));
  EXPECT_FALSE(isCapture("Track 07", "Track 08"));
}

TEST(OfflineRules, FourPlayersSkipFinishedColoursForEachPair) {
  struct Case {
    Turn a, b, turn, next;
    const char* log;
  };
  // All six pairs, each with the turn on either of the two. Neighbours in turn order, such as red
  // and blue, lead to the same next colour. Blue and yellow are not neighbours, so blue passes to
  // green but yellow to red.
  const Case cases[] = {
      {Turn::Red, Turn::Blue, Turn::Red, Turn::Green, "RED & BLUE - ALREADY WON"},
      {Turn::Red, Turn::Blue, Turn::Blue, Turn::Green, "RED & BLUE - ALREADY WON"},
      {Turn::Green, Turn::Blue, Turn::Green, Turn::Yellow, "GREEN & BLUE - ALREADY WON"},
      {Turn::Green, Turn::Blue, Turn::Blue, Turn::Yellow, "GREEN & BLUE - ALREADY WON"},
      {Turn::Green, Turn::Yellow, Turn::Green, Turn::Red, "GREEN & YELLOW - ALREADY WON"},
      {Turn::Green, Turn::Yellow, Turn::Yellow, Turn::Red, "GREEN & YELLOW - ALREADY WON"},
      {Turn::Yellow, Turn::Red, Turn::Yellow, Turn::Blue, "YELLOW & RED - ALREADY WON"},
      {Turn::Yellow, Turn::Red, Turn::Red, Turn::Blue, "YELLOW & RED - ALREADY WON"},
      {Turn::Blue, Turn::Yellow, Turn::Blue, Turn::Green, "BLUE & YELLOW - ALREADY WON"},
      {Turn::Blue, Turn::Yellow, Turn::Yellow, Turn::Red, "BLUE & YELLOW - ALREADY WON"},
      {Turn::Red, Turn::Green, Turn::Red, Turn::Blue, "RED & GREEN - ALREADY WON"},
      {Turn::Red, Turn::Green, Turn::Green, Turn::Yellow, "RED & GREEN - ALREADY WON"},
  };
  for (const auto& c : cases) {
    std::array<bool, 4> finished{};
    // Flags are set through colourIndex because the array runs red, green, blue, yellow, which is
    // not the order of play.
    finished[colourIndex(c.a)] = finished[colourIndex(c.b)] = true;
    const FinishOutcome out = applyFinishing(c.turn, finished, 4);
    SCOPED_TRACE(c.log);
    EXPECT_EQ(out.turn, c.next);
    EXPECT_EQ(out.log, c.log);
    // Both overlays are reported whichever of the two colours has the turn.
    EXPECT_EQ(out.overlays.size(), 2u);
    EXPECT_FALSE(out.gameOver);
  }
}

TEST(OfflineRules, FinishingBySingleColoursAndGameEnds) {
  std::array<bool, 4> onlyRed{true, false, false, false};
  auto out = applyFinishing(Turn::Red, onlyRed, 4);
  EXPECT_EQ(out.turn, Turn::Blue);
  EXPECT_EQ(out.log, "Red Player WON");
  // An unfinished colour's turn changes nothing.
  out = applyFinishing(Turn::Green, onlyRed, 4);
  // The outcome repeats the turn it was given, so a caller can use its turn field without checking
  // whether anything was skipped.
  EXPECT_EQ(out.turn, Turn::Green);
  EXPECT_TRUE(out.overlays.empty());
  EXPECT_TRUE(out.log.empty());

  // Red, green and yellow are home and blue is not. The game ends although the turn is on the
  // unfinished colour.
  std::array<bool, 4> three{true, true, false, true};
  out = applyFinishing(Turn::Blue, three, 4);
  EXPECT_TRUE(out.gameOver);
  EXPECT_EQ(out.turn, Turn::None);
  EXPECT_EQ(out.overlays.size(), 3u);

  std::array<bool, 4> onlyYellow{false, false, false, true};
  out = applyFinishing(Turn::Yellow, onlyYellow, 3);
  EXPECT_EQ(out.turn, Turn::Red);
  EXPECT_EQ(out.log, "Yellow Player WON");
  // Two of three finished ends a three-player game, here too on the unfinished colour's turn.
  std::array<bool, 4> redBlue{true, false, true, false};
  out = applyFinishing(Turn::Yellow, redBlue, 3);
  EXPECT_TRUE(out.gameOver);
  EXPECT_EQ(out.log, "GAME ENDED");

  std::array<bool, 4> onlyGreen{false, true, false, false};
  // With two players one finished colour is enough, and it need not be the one whose turn it is.
  out = applyFinishing(Turn::Red, onlyGreen, 2);
  EXPECT_TRUE(out.gameOver);
  EXPECT_EQ(out.overlays, std::vector<Turn>{Turn::Green});
  EXPECT_EQ(out.log, "Green Player WON");
  // Once over, a later turn start decides nothing again.
  EXPECT_FALSE(applyFinishing(Turn::None, onlyGreen, 2).gameOver);
}

TEST(OfflineRules, LabelsNameEveryPawn) {
  // Pawns are numbered four to a colour, so 10 is 2 * 4 + 2: the third colour, blue, and its third
  // pawn.
  EXPECT_EQ(pawnLabel(0), "RED PLAYER I");
  EXPECT_EQ(pawnLabel(10), "BLUE PLAYER III");
  EXPECT_EQ(pawnLabel(15), "YELLOW PLAYER IV");
  // The round trip over all pawns shows that no two share a label.
  for (int p = 0; p < kPawns; ++p) EXPECT_EQ(pawnOfLabel(pawnLabel(p)), p);
  EXPECT_EQ(pawnOfLabel("none"), -1);
}

}  // namespace
}  // namespace zx::offline
