// The die, the choice of pawns and the turn cycle, pressed on virtual time.
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

using Turns = BoardTest;

// A five frees no pawn from the yard, so red passes, and three more rolls of one pass blue, green
// and yellow until red is up again with all four pawns still in the yard.
TEST_F(Turns, YardExitNeedsASixAndLandsOnEntryZeroWithAnotherTurn) {
  openBoard(4);
  roll(5);
  EXPECT_FALSE(anyHighlighted());
  EXPECT_EQ(turn(), "BLUE");  // nothing to move: the turn passed
  roll(1);
  roll(1);
  roll(1);
  ASSERT_EQ(turn(), "RED");

  // With four pawns in the yard, a six offers all of them, so the loop expects each border lit and
  // each button pressable before one is chosen.
  roll(6);
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(game().playerBorders[red(n)]->activeSelf()) << n;
    EXPECT_TRUE(game().playerButtons[red(n)]->canBePressed()) << n;
  }
  choose(red(2));
  EXPECT_EQ(game().players[red(2)]->position(), pathPosition(Turn::Red, 0));
  // Steps count from one while path squares count from zero: the entry square is index 0 of red's
  // path but step 1.
  EXPECT_EQ(game().playerSteps[red(2)], 1);
  EXPECT_EQ(square(red(2)), game().redMovementBlocks[0]->name());
  EXPECT_EQ(game().currentPlayerName, "RED PLAYER III");
  EXPECT_EQ(turn(), "RED");
  EXPECT_EQ(sounds("pawn_step"), 1);
  // The rolls were 5, 1, 1, 1 and 6, which makes five dice sounds. Only the last led to a move,
  // hence the single pawn_step.
  EXPECT_EQ(sounds("dice_roll"), 5);
}

TEST_F(Turns, APassComesOnlyAfterTheWaitAndMovesTheDie) {
  openBoard(4);
  die_.faces.push_back(3);
  ASSERT_TRUE(pressButton(game().DiceRollButton));
  EXPECT_FALSE(dieReady());
  // Animations are indexed by face minus one: a three shows entry 2, and entry 5, which belongs to
  // a six, stays hidden.
  EXPECT_TRUE(game().diceRollAnimations[2]->activeSelf());
  EXPECT_FALSE(game().diceRollAnimations[5]->activeSelf());
  EXPECT_EQ(game().selectDiceNumAnimation, 3);
  runtime().advance(0.7);
  EXPECT_EQ(turn(), "RED");
  EXPECT_FALSE(pressButton(game().DiceRollButton));  // no second roll while one is under way
  runtime().advance(0.2);
  EXPECT_EQ(turn(), "BLUE");
  EXPECT_TRUE(dieReady());
  // Zero means no face is selected, so the pass has to clear the three set by the roll as well as
  // hide its animation.
  EXPECT_EQ(game().selectDiceNumAnimation, 0);
  EXPECT_TRUE(game().frameBlue->activeSelf());
  EXPECT_FALSE(game().frameRed->activeSelf());
  EXPECT_EQ(game().diceRoll->worldPosition(), game().blueDiceRollPos->worldPosition());
  for (auto* animation : game().diceRollAnimations) EXPECT_FALSE(animation->activeSelf());
}

// A player count and the colours in the order they take turns, starting with the colour that opens
// the game.
struct CycleCase {
  int players;
  std::vector<std::string> order;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CycleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CycleCase& c, std::ostream* os) {
  *os << c.players << " players:";
  for (const auto& colour : c.order) *os << " " << colour;
}
class TurnCycle : public BoardTest, public ::testing::WithParamInterface<CycleCase> {};

// All pawns are in the yard and a two cannot bring one out, so each roll is a pass. Two full
// rounds are played to see the order wrap: with three players, i = 4 expects entry 1, RED.
TEST_P(TurnCycle, PassesFollowTheTable) {
  openBoard(GetParam().players);
  const auto& order = GetParam().order;
  for (size_t i = 0; i < 2 * order.size(); ++i) {
    EXPECT_EQ(turn(), order[i % order.size()]) << i;
    roll(2);
  }
}

INSTANTIATE_TEST_SUITE_P(Players, TurnCycle,
                         ::testing::Values(CycleCase{2, {"RED", "GREEN"}},
                                           CycleCase{3, {"YELLOW", "RED", "BLUE"}},
                                           CycleCase{4, {"RED", "BLUE", "GREEN", "YELLOW"}}),
                         [](const auto& info) {
                           // The suffix becomes part of the test name, so it may hold only letters
                           // and digits here and must differ between cases, as in 2Players and
                           // 3Players.
                           return std::to_string(info.param.players) + "Players";
                         });

TEST_F(Turns, SixesGiveTurnsWithoutLimit) {
  openBoard(2);
  move(6, red(0));
  for (int i = 0; i < 8; ++i) {
    move(6, red(0));
    EXPECT_EQ(turn(), "RED") << i;
  }
  EXPECT_EQ(game().playerSteps[red(0)], 49);
  move(3, red(0));
  EXPECT_EQ(turn(), "GREEN");
}

// Red I three squares from home, red II on the track, red III and IV in the yard, red to roll.
class RedNearHome : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    openBoard(2);
    move(6, red(0));
    for (int i = 0; i < 8; ++i) move(6, red(0));
    move(6, red(1));
    move(6, red(1));
    move(5, red(0));
    ASSERT_EQ(game().playerSteps[red(0)], 54);
    ASSERT_EQ(game().playerSteps[red(1)], 7);
    roll(1);  // green has nothing to move
    ASSERT_EQ(turn(), "RED");
  }
};

class Highlighting : public RedNearHome, public ::testing::WithParamInterface<int> {};

TEST_P(Highlighting, ExactCountsOnTheTrackAndSixesInTheYard) {
  const int face = GetParam();
  roll(face);
  const bool expected[4] = {face <= 3, true, face == 6, face == 6};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(game().playerBorders[red(n)]->activeSelf(), expected[n]) << "pawn " << n;
    EXPECT_EQ(game().playerButtons[red(n)]->canBePressed(), expected[n]) << "pawn " << n;
  }
  // The die stays locked and the turn stays with red until one of the offered pawns is chosen.
  EXPECT_FALSE(dieReady());
  EXPECT_EQ(turn(), "RED");
}

// Range leaves out its end value, so this runs faces 1 to 6.
INSTANTIATE_TEST_SUITE_P(Faces, Highlighting, ::testing::Range(1, 7),
                         [](const auto& info) { return "Rolls" + std::to_string(info.param); });

TEST_F(RedNearHome, NothingMovesByItself) {
  roll(4);  // only red II may move
  const Vec2 before = game().players[red(1)]->position();
  // Even a single possible move waits for the player: ten virtual seconds must leave the pawn
  // where it is and still pressable.
  runtime().advance(10);
  EXPECT_EQ(game().players[red(1)]->position(), before);
  EXPECT_TRUE(game().playerButtons[red(1)]->canBePressed());
  EXPECT_EQ(game().playerSteps[red(1)], 7);
  choose(red(1));
  EXPECT_EQ(game().playerSteps[red(1)], 11);
  EXPECT_EQ(game().players[red(1)]->position(), pathPosition(Turn::Red, 10));
  EXPECT_EQ(turn(), "GREEN");
}

TEST_F(Turns, ComingHomeCountsKeepsTheTurnAndSwitchesThePawnOff) {
  openBoard(2);
  bringHome(red(0));
  EXPECT_EQ(game().playerSteps[red(0)], 57);
  EXPECT_EQ(game().totalRedInHouse, 1);
  EXPECT_EQ(turn(), "RED");
  // Step 57 is path index 56, the last square.
  EXPECT_EQ(game().players[red(0)]->position(), pathPosition(Turn::Red, 56));
  EXPECT_EQ(square(red(0)), "Red Safe House Home");
  EXPECT_FALSE(game().playerButtons[red(0)]->enabled());
  // The last ordinary mover stays the pawn that made the move before the home run.
  EXPECT_EQ(game().currentPlayerName, "RED PLAYER I");
  // A six would normally offer a pawn, so it shows that the one at home is left out while red II
  // in the yard is offered.
  roll(6);
  EXPECT_FALSE(game().playerBorders[red(0)]->activeSelf());
  EXPECT_TRUE(game().playerBorders[red(1)]->activeSelf());
}

TEST_F(Turns, SafeHouseSquaresPlayTheirSoundOnEveryEntry) {
  openBoard(2);
  bringHome(red(0));
  // The stretch's five squares and the final home square, each entered once.
  EXPECT_EQ(sounds("safe_house"), 6);
}

TEST_F(Turns, AFinishedGameOnlyRollsAFace) {
  openBoard(2);
  // The finished state is set by hand. A press still shows the face, a four at index 3, but no
  // pawn is offered and the die does not become ready again.
  game().playerTurn = Turn::None;
  die_.faces.push_back(4);
  ASSERT_TRUE(pressButton(game().DiceRollButton));
  runtime().advance(2);
  EXPECT_FALSE(dieReady());
  EXPECT_FALSE(anyHighlighted());
  EXPECT_TRUE(game().diceRollAnimations[3]->activeSelf());
  EXPECT_EQ(turn(), "NONE");
}

}  // namespace
}  // namespace zx::offline::testing
