// The board's layout and its set-up for two, three and four players; the offline menu.
#include <set>

#include "engine/view/draw_list.h"
#include "game/config/prefs_keys.h"
#include "game/offline/online_login_link.h"
#include "game/scenes/offline_board_geometry.h"
#include "tests/offline/board_fixture.h"
#include "tests/offline/log_lines.h"

namespace zx::offline::testing {
namespace {

using Board = BoardTest;

// Opens boards for two, three and four players through the BoardTest fixture and checks the path
// lists, the square names, the first turn and which pawns are shown, then the menu that leads to
// the board. Tests either call openBoard or load a screen by name and step the runtime; in that
// second case attachBoard has to run before game() is used. This first test pins the path shape
// the others rely on: 51 entries on the common track, then 6 on the colour's own home stretch, 57
// in all.
TEST_F(Board, PathListsShareTheTrackAndEndOnTheirOwnHome) {
  openBoard(4);
  std::set<const SceneObject*> track, stretches;
  for (Turn c : kAllColours) {
    const auto& path = game().movementBlocks(c);
    ASSERT_EQ(path.size(), 57u) << turnValue(c);
    for (int e = 0; e < 51; ++e) track.insert(path[e]);
    for (int e = 51; e < 57; ++e) {
      // The insert fails if another colour already listed this square, so passing means 24
      // separate home squares.
      EXPECT_TRUE(stretches.insert(path[e]).second);
      EXPECT_NE(path[e]->name().find("Safe House"), std::string::npos) << path[e]->name();
    }
  }
  // 4 x 51 track entries over 52 objects: the lists share their squares rather than copy them.
  EXPECT_EQ(track.size(), 52u);
  for (auto* s : stretches) EXPECT_FALSE(track.count(s));
  // Blue enters where red's 14th entry is, on the very same object.
  EXPECT_EQ(game().blueMovementBlocks[0], game().redMovementBlocks[13]);
  // Entries lie a quarter of the 52-square track apart: 0, 13, 26 and 39 in red's numbering.
  EXPECT_EQ(game().greenMovementBlocks[0], game().redMovementBlocks[26]);
  EXPECT_EQ(game().yellowMovementBlocks[0], game().redMovementBlocks[39]);
  // Neighbouring entries are neighbouring squares (at most a diagonal apart).
  for (Turn c : kAllColours)
    for (int e = 1; e < 57; ++e) {
      const float d = distance(pathPosition(c, e - 1), pathPosition(c, e));
      // A diagonal step is about 1.414 cells, so 1.42 lets it through with a little room for
      // rounding, while a jump of two cells fails.
      EXPECT_LE(d, scenes::offline_board::kCell * 1.42f) << turnValue(c) << " " << e;
    }
}

TEST_F(Board, SquaresAreTaggedAndUniquelyNamedExceptStars) {
  openBoard(4);
  auto squares = device().scene().findAllWithTag("blocks");
  // 52 track squares plus four home stretches of six make 76.
  EXPECT_EQ(squares.size(), 52u + 4 * 6);
  std::set<std::string> names;
  int stars = 0;
  // Captures compare squares by name, so two plain squares with one name would let pawns standing
  // apart capture each other. "Star" may repeat because a star never counts as a capture.
  for (auto* s : squares) {
    if (s->name() == "Star") {
      ++stars;
      continue;
    }
    EXPECT_TRUE(names.insert(s->name()).second) << "duplicate square " << s->name();
  }
  // Four of the eight are the entry squares checked below; the rest lie elsewhere.
  EXPECT_EQ(stars, 8);
  // Entry squares are safe.
  for (Turn c : kAllColours) EXPECT_EQ(game().movementBlocks(c)[0]->name(), "Star");
}

TEST_F(Board, SixSquaresTakeAboutASecond) {
  openBoard(4);
  float length = 0;
  // Sums the six hops from entry 0 to entry 6, the longest move one roll can give.
  for (int e = 1; e <= 6; ++e)
    length += distance(pathPosition(Turn::Red, e - 1), pathPosition(Turn::Red, e));
  const float seconds = length / GameScript::kPawnSpeed;
  EXPECT_GT(seconds, 0.9f);
  EXPECT_LT(seconds, 1.1f);
}

// One row per player count. The first field after the count is compared with turn(), the anchor is
// looked up by name in the scene, and hidden lists the colours that are out of play.
struct SetUpCase {
  int players;
  const char* first;
  const char* dieAnchor;
  std::set<Turn> hidden;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetUpCase; a failing case is then printed in words.
void PrintTo(const SetUpCase& c, std::ostream* os) {
  *os << c.players << " players, " << c.first << " first, die at " << c.dieAnchor << ", "
      << c.hidden.size() << " colours hidden";
}
class BoardSetUp : public BoardTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(BoardSetUp, FirstColourDieAndHiddenPawns) {
  const SetUpCase& c = GetParam();
  openBoard(c.players);
  EXPECT_EQ(turn(), c.first);
  EXPECT_EQ(game().diceRoll->worldPosition(), find(c.dieAnchor)->worldPosition());
  for (Turn colour : kAllColours) {
    // Exactly one frame is lit, that of the colour to move.
    EXPECT_EQ(game().frameOf(colour)->activeSelf(), turnValue(colour) == c.first)
        << turnValue(colour);
    EXPECT_FALSE(game().screenOf(colour)->activeSelf());
    for (int n = 0; n < kPawnsPerColour; ++n) {
      const int p = pawnIndex(colour, n);
      // Pawns of a colour out of play are switched off but keep their index, so pawn numbers are
      // the same for every player count.
      EXPECT_EQ(game().players[p]->activeSelf(), !c.hidden.count(colour)) << pawnLabel(p);
      EXPECT_FALSE(game().playerBorders[p]->activeSelf());
      EXPECT_FALSE(game().playerButtons[p]->canBePressed());
      // The recorded position is the yard place a captured pawn is sent back to, so it must match
      // where the pawn stands at the start.
      EXPECT_EQ(game().playerPositions[p], game().players[p]->position());
    }
  }
  EXPECT_TRUE(dieReady());
  for (auto* animation : game().diceRollAnimations) EXPECT_FALSE(animation->activeSelf());
}

// The generator names the cases "2Players", "3Players" and "4Players". Three players start with
// yellow, so the die waits at yellow's anchor there and at red's in the other two.
INSTANTIATE_TEST_SUITE_P(
    Players, BoardSetUp,
    ::testing::Values(SetUpCase{2, "RED", "RedDiceRollPos", {Turn::Blue, Turn::Yellow}},
                      SetUpCase{3, "YELLOW", "YellowDiceRollPos", {Turn::Green}},
                      SetUpCase{4, "RED", "RedDiceRollPos", {}}),
    [](const auto& info) { return std::to_string(info.param.players) + "Players"; });

// The board is drawn in the frame that builds it, before any update step: that first picture
// and a tap on the die in it already find three players set up.
TEST_F(Board, TheFirstFrameDrawnIsAlreadySetUp) {
  // The steps are taken by hand here because the test has to stop right after the frame that
  // builds the board.
  device().screens().load("Offline_Menu");
  runtime().step();
  ASSERT_TRUE(press("ThreePlayerButton"));
  runtime().step();  // builds the board, which is drawn next
  attachBoard();
  view::DrawList list;
  list.build(device().scene());
  // Looks for the object itself in the draw list, so it tells what is really drawn and not just
  // what is active.
  auto drawn = [&](const SceneObject* object) {
    for (const auto& item : list.items())
      if (item.object == object) return true;
    return false;
  };
  for (int n = 0; n < kPawnsPerColour; ++n) {
    EXPECT_FALSE(drawn(game().players[green(n)])) << pawnLabel(green(n));
    EXPECT_TRUE(drawn(game().players[yellow(n)])) << pawnLabel(yellow(n));
  }
  EXPECT_TRUE(drawn(game().frameYellow));
  EXPECT_FALSE(drawn(game().frameRed));
  EXPECT_EQ(game().diceRoll->worldPosition(), game().yellowDiceRollPos->worldPosition());
  roll(3);  // yellow has nothing out: the turn passes to red
  EXPECT_EQ(turn(), "RED");
  EXPECT_TRUE(game().frameRed->activeSelf());
}

// "Ludo" opened by name, not from the menu, has no count chosen: it plays a four-player game
// rather than red alone, and says so in the log.
TEST_F(Board, OpenedWithNoPlayerCountItPlaysWithFour) {
  // The collector must exist before the board opens, or the line written during opening would be
  // missed.
  LogLines log;
  ASSERT_EQ(MainMenuScript::howManyPlayers(device()), 0);
  device().screens().load("Ludo");
  runtime().step();
  attachBoard();
  // The fallback is stored as the chosen count, so later readers see 4 as well.
  EXPECT_EQ(MainMenuScript::howManyPlayers(device()), 4);
  EXPECT_EQ(log.count("The board opened with no player count chosen (0); playing with 4"), 1);
  for (int p = 0; p < kPawns; ++p) EXPECT_TRUE(game().players[p]->activeSelf()) << pawnLabel(p);
  EXPECT_EQ(turn(), "RED");
  EXPECT_TRUE(game().frameRed->activeSelf());
  // Red has no pawn out and passes. Blue coming next proves the four-player order, as with two
  // players it would be green.
  roll(3);
  EXPECT_EQ(turn(), "BLUE");
  // The 6 brings the pawn out and keeps blue's turn; the 2 then passes it to green.
  move(6, blue(0));
  move(2, blue(0));
  EXPECT_EQ(turn(), "GREEN");
}

TEST_F(Board, OpeningNeverWritesTheGamesPlayedCount) {
  openBoard(2);
  EXPECT_FALSE(device().prefs().hasKey(PrefsKeys::gameplayed));
  // The board's own number is the stored count plus one: nothing stored gives 1, a stored 4 gives
  // 5. The stored value itself stays as it was.
  EXPECT_EQ(game().gameplayed, 1);
  device().prefs().setInt(PrefsKeys::gameplayed, 4);
  openBoard(3);
  EXPECT_EQ(game().gameplayed, 5);
  EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed), 4);
}

TEST_F(Board, MenuPlaysTheButtonSoundAndKeepsThePlayerCount) {
  openBoard(3);
  EXPECT_EQ(screen(), "Ludo");
  EXPECT_EQ(MainMenuScript::howManyPlayers(device()), 3);
  EXPECT_EQ(sounds("button"), 1);
  device().screens().load("MenuScene");
  runtime().step();
  // The count outlives the board's screen, so going back to a menu does not lose it.
  EXPECT_EQ(MainMenuScript::howManyPlayers(device()), 3);
}

TEST_F(Board, QuitLoadsTheLoginScreen) {
  device().screens().load("Offline_Menu");
  runtime().step();
  ASSERT_TRUE(press("QuitButton"));
  runtime().step();
  EXPECT_EQ(screen(), "LoginSplash");
  EXPECT_EQ(sounds("button"), 1);
}

TEST_F(Board, OnlineButtonHidesTheIndicatorWhenTheLoginFails) {
  device().screens().load("Offline_Menu");
  runtime().step();
  SceneObject* loading = find("Loading");
  ASSERT_FALSE(loading->activeSelf());
  ASSERT_TRUE(press("OnlineButton"));
  EXPECT_TRUE(loading->activeSelf());
  // Unlike the other menu buttons pressed in these tests, this one plays no button sound.
  EXPECT_EQ(sounds("button"), 0);
  runtime().step();
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(screen(), "Offline_Menu");
}

TEST_F(Board, OnlineButtonLeavesTheIndicatorWhileTheLoginGoesOn) {
  OnlineLoginLink::Done pending;
  // Keeps the completion callback instead of calling it, which holds the login open until the test
  // answers.
  device().slot<OnlineLoginLink>().login = [&](OnlineLoginLink::Done done) {
    pending = std::move(done);
  };
  device().screens().load("Offline_Menu");
  runtime().step();
  ASSERT_TRUE(press("OnlineButton"));
  runtime().advance(1);
  SceneObject* loading = find("Loading");
  EXPECT_TRUE(loading->activeSelf());
  pending(true);
  // Success does not hide the indicator; in the test above it disappears because the login failed.
  EXPECT_TRUE(loading->activeSelf());
}

}  // namespace
}  // namespace zx::offline::testing
