// Captures at the turn start: every opponent on the destination square goes home, never on a
// "Star", and the capturing colour rolls again.
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

class Captures : public BoardTest {
 protected:
  explicit Captures(float frameSeconds = 1.f / 60) : BoardTest(frameSeconds) {}

  // Two players; green brings pawns I and II out to `greenSteps` (exit, then the given moves).
  void twoGreenPawnsAt(const std::vector<int>& greenMoves) {
    openBoard(2);
    yard_ = game().playerPositions;
    for (int n = 0; n < 2; ++n) {
      roll(1);  // red passes
      move(6, green(n));
      for (int face : greenMoves) move(face, green(n));
    }
    ASSERT_EQ(turn(), "RED");
  }
  void redTo(const std::vector<int>& moves) {
    move(6, red(0));
    for (int face : moves) move(face, red(0));
  }
  std::array<Vec2, kPawns> yard_{};
};

TEST_F(Captures, BothPawnsOfAnOpponentGoHomeAndTheMoverRollsAgain) {
  twoGreenPawnsAt({3});  // green entry 3 is red entry 29
  ASSERT_EQ(square(green(0)), "Track 29");
  ASSERT_EQ(square(green(1)), "Track 29");
  redTo({6, 6, 6, 6, 5});  // the last move is a 5: it would pass the turn
  EXPECT_EQ(square(red(0)), "Track 29");
  EXPECT_EQ(sounds("capture"), 2);
  EXPECT_EQ(turn(), "RED");
  EXPECT_EQ(game().currentPlayer, "Track 29");
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(game().playerSteps[green(n)], 0);
    EXPECT_EQ(square(green(n)), "none");
    EXPECT_EQ(game().players[green(n)]->position(), yard_[green(n)]);  // exactly where it stood
  }
  EXPECT_EQ(game().playerSteps[red(0)], 30);
  // Later turn starts find nothing new to capture.
  move(2, red(0));
  EXPECT_EQ(sounds("capture"), 2);
  // A captured pawn starts again from the yard on a 6.
  ASSERT_EQ(turn(), "GREEN");
  move(6, green(1));
  EXPECT_EQ(game().players[green(1)]->position(), pathPosition(Turn::Green, 0));
}

TEST_F(Captures, NobodyIsCapturedOnAStar) {
  twoGreenPawnsAt({6, 2});  // green entry 8: a star, red entry 34
  ASSERT_EQ(square(green(0)), "Star");
  redTo({6, 6, 6, 6, 6, 4});
  EXPECT_EQ(game().playerSteps[red(0)], 35);
  EXPECT_EQ(square(red(0)), "Star");
  EXPECT_EQ(sounds("capture"), 0);
  EXPECT_EQ(game().playerSteps[green(0)], 9);
  EXPECT_EQ(turn(), "GREEN");  // the turn passes as the move decided
}

TEST_F(Captures, PawnsOfTheMoversOwnColourShareASquare) {
  openBoard(2);
  move(6, red(0));
  move(6, red(0));
  move(6, red(1));
  move(6, red(1));
  EXPECT_EQ(square(red(0)), square(red(1)));
  EXPECT_EQ(sounds("capture"), 0);
  EXPECT_EQ(game().playerSteps[red(0)], 7);
}

struct ExitCase {
  bool entryIsStar;
  bool captured;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << (c.entryIsStar ? "entry square is a Star" : "plain entry square") << ", "
      << (c.captured ? "captured" : "safe");
}
class YardExit : public Captures, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(YardExit, OntoAnOccupiedEntrySquare) {
  openBoard(2);
  if (!GetParam().entryIsStar) game().redMovementBlocks[0]->setName("Red Entry");
  roll(1);
  move(6, green(0));
  for (int face : {6, 6, 6, 6}) move(face, green(0));
  move(2, green(0));  // green entry 26 is red's entry square
  ASSERT_EQ(game().playerSteps[green(0)], 27);
  ASSERT_EQ(turn(), "RED");
  move(6, red(3));
  EXPECT_EQ(sounds("capture"), GetParam().captured ? 1 : 0);
  EXPECT_EQ(game().playerSteps[green(0)], GetParam().captured ? 0 : 27);
  EXPECT_EQ(turn(), "RED");
}

INSTANTIATE_TEST_SUITE_P(Entry, YardExit,
                         ::testing::Values(ExitCase{true, false}, ExitCase{false, true}),
                         [](const auto& info) {
                           return std::string(info.param.entryIsStar ? "StarEntry" : "PlainEntry");
                         });

// A frame longer than a whole movement (a slow frame on a phone, or the simulator's long steps):
// the trigger areas never see the pawn on its way, yet the destination must be recorded before
// the turn start resolves captures.
class LongFrames : public Captures {
 protected:
  LongFrames() : Captures(1.25f) {}
};

TEST_F(LongFrames, CaptureStillHappens) {
  twoGreenPawnsAt({3});
  redTo({6, 6, 6, 6, 5});
  EXPECT_EQ(square(red(0)), "Track 29");
  EXPECT_EQ(sounds("capture"), 2);
  EXPECT_EQ(turn(), "RED");
}

}  // namespace
}  // namespace zx::offline::testing
