// The per-pawn and per-face names the screen wires to are the board's own arrays under another
// name: reading or writing one is reading or writing the other.
#include "tests/offline/board_fixture.h"

namespace zx::offline::testing {
namespace {

using PawnNames = BoardTest;

TEST_F(PawnNames, EachNameIsItsPawnsEntry) {
  openBoard(4);
  GameScript& g = game();
  struct Case {
    SceneObject* named;
    Button* button;
    SceneObject* border;
    const Vec2* pos;
    const int* steps;
    int pawn;
    const char* object;
  };
  const Case cases[] = {
      {g.redPlayerI, g.RedPlayerI_Button, g.redPlayerI_Border, &g.redPlayerI_Pos,
       &g.redPlayerI_Steps, red(0), "RedPlayerI"},
      {g.greenPlayerII, g.GreenPlayerII_Button, g.greenPlayerII_Border, &g.greenPlayerII_Pos,
       &g.greenPlayerII_Steps, green(1), "GreenPlayerII"},
      {g.bluePlayerIII, g.BluePlayerIII_Button, g.bluePlayerIII_Border, &g.bluePlayerIII_Pos,
       &g.bluePlayerIII_Steps, blue(2), "BluePlayerIII"},
      {g.yellowPlayerIV, g.YellowPlayerIV_Button, g.yellowPlayerIV_Border, &g.yellowPlayerIV_Pos,
       &g.yellowPlayerIV_Steps, yellow(3), "YellowPlayerIV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(c.named, find(c.object));
    EXPECT_EQ(c.named, g.players[c.pawn]);
    EXPECT_EQ(c.button, c.named->get<Button>());
    EXPECT_EQ(c.border, g.playerBorders[c.pawn]);
    EXPECT_EQ(c.border->parent(), c.named);
    EXPECT_EQ(c.pos, &g.playerPositions[c.pawn]);
    EXPECT_EQ(c.steps, &g.playerSteps[c.pawn]);
  }
  EXPECT_EQ(g.dice1_Roll_Animation, find("Dice1_Roll_Animation"));
  EXPECT_EQ(g.dice4_Roll_Animation, find("Dice4_Roll_Animation"));
  EXPECT_EQ(g.dice6_Roll_Animation, find("Dice6_Roll_Animation"));
}

TEST_F(PawnNames, NamesFollowTheGame) {
  openBoard(4);
  move(6, red(0));  // out onto red's entry Star
  EXPECT_EQ(game().redPlayerI_Steps, 1);
  EXPECT_EQ(game().redPlayerI->position(), pathPosition(Turn::Red, 0));
  EXPECT_EQ(RedPlayerI_Script::redPlayerI_ColName(device()), "Star");
  EXPECT_EQ(PawnTracker::yellowPlayerIV_ColName(device()), "none");
  // Writing through a name writes the board's state.
  game().bluePlayerIII_Steps = 5;
  EXPECT_EQ(game().playerSteps[blue(2)], 5);
  PawnTracker::greenPlayerII_ColName(device()) = "Track 7";
  EXPECT_EQ(square(green(1)), "Track 7");
}

}  // namespace
}  // namespace zx::offline::testing
