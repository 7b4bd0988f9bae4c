// Finishing for four, three and two players, the game-over dialog, playing again and leaving.
#include "game/config/prefs_keys.h"
#include "tests/offline/board_fixture.h"
#include "tests/offline/log_lines.h"

namespace zx::offline::testing {
namespace {

// Plays colours to the end and checks who is skipped, when the game is over, and what the dialogs
// store and load. Tests open a board, bring colours home with finishColour, and then move the
// clock by hand, because the game-over dialog and some exits come only after a delay. The helpers
// here read the overlays and dialogs and press dialog buttons. Two stored counters are followed
// throughout: gameplayed, written when a game is played out, and gamecompleted, written when the
// players choose to play again.
class GameEnd : public BoardTest {
 protected:
  bool dialogShown() { return game().gameCompletedScreen->activeSelf(); }
  bool overlay(Turn c) { return game().screenOf(c)->activeSelf(); }
  // Both dialogs have a YesButton and a NoButton, so the full path is needed to say which one is
  // meant.
  bool pressDialog(const char* dialog, const char* button) {
    return press(std::string("LudoCanvas/") + dialog + "/Panel/" + button);
  }
  // Brackets the delay from both sides, hidden at 1.4 s and shown at 1.6 s. Call it straight after
  // the finishing move, since time already spent would shift the window; it leaves the clock 1.6 s
  // further on.
  void expectDialogAfterOneAndAHalfSeconds() {
    EXPECT_FALSE(dialogShown());
    runtime().advance(1.4);
    EXPECT_FALSE(dialogShown());
    runtime().advance(0.2);
    EXPECT_TRUE(dialogShown());
  }
};

TEST_F(GameEnd, FourPlayersSkipFinishedColoursAndEndWithTheThird) {
  LogLines log;
  openBoard(4);
  finishColour(Turn::Red);
  EXPECT_TRUE(overlay(Turn::Red));
  EXPECT_EQ(sounds("win"), 1);
  EXPECT_EQ(turn(), "BLUE");
  EXPECT_EQ(log.count("Red Player WON"), 1);
  // Blue, green and yellow each have nothing out and pass on a 1.
  roll(1);
  roll(1);
  roll(1);  // yellow passes to red, who is skipped
  EXPECT_EQ(turn(), "BLUE");
  EXPECT_TRUE(game().frameBlue->activeSelf());
  EXPECT_EQ(sounds("win"), 1);  // once, however often the turn is skipped
  EXPECT_EQ(log.count("Red Player WON"), 1) << "the log says it once too";

  finishColour(Turn::Blue);
  EXPECT_TRUE(overlay(Turn::Blue));
  EXPECT_EQ(sounds("win"), 2);
  EXPECT_EQ(turn(), "GREEN");
  // With two colours finished the log line names the pair, not the colour that finished last.
  EXPECT_EQ(log.count("RED & BLUE - ALREADY WON"), 1);
  EXPECT_FALSE(dialogShown());

  finishColour(Turn::Green);
  // Three of four colours are home, so the last place is settled. Yellow never finishes and gets
  // no overlay.
  EXPECT_EQ(turn(), "NONE");
  EXPECT_TRUE(overlay(Turn::Green));
  EXPECT_FALSE(overlay(Turn::Yellow));
  EXPECT_EQ(sounds("win"), 3);
  EXPECT_FALSE(anyHighlighted());
  expectDialogAfterOneAndAHalfSeconds();
  // The count is stored by the end of the game itself, before any dialog button is pressed.
  EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed), 1);
}

TEST_F(GameEnd, ThreePlayersEndWithTheSecond) {
  LogLines log;
  openBoard(3);
  finishColour(Turn::Yellow);
  EXPECT_EQ(turn(), "RED");
  EXPECT_TRUE(overlay(Turn::Yellow));
  EXPECT_EQ(log.count("Yellow Player WON"), 1);
  roll(1);  // red passes to blue
  roll(1);  // blue passes to yellow, who is skipped
  // The order is yellow, red, blue, so skipping yellow leads from blue straight to red.
  EXPECT_EQ(turn(), "RED");
  EXPECT_EQ(sounds("win"), 1);
  finishColour(Turn::Red);
  EXPECT_EQ(turn(), "NONE");
  EXPECT_TRUE(overlay(Turn::Red));
  EXPECT_FALSE(overlay(Turn::Blue));
  EXPECT_EQ(sounds("win"), 2);
  EXPECT_EQ(log.count("GAME ENDED"), 1);
  expectDialogAfterOneAndAHalfSeconds();
}

TEST_F(GameEnd, TwoPlayersEndWithTheFirst) {
  LogLines log;
  openBoard(2);
  finishColour(Turn::Red);
  EXPECT_EQ(turn(), "NONE");
  EXPECT_TRUE(overlay(Turn::Red));
  EXPECT_FALSE(overlay(Turn::Green));
  EXPECT_EQ(sounds("win"), 1);
  EXPECT_EQ(log.count("Red Player WON"), 1);
  expectDialogAfterOneAndAHalfSeconds();
  // The die still rolls a face and nothing else happens.
  die_.faces.push_back(6);
  EXPECT_TRUE(pressButton(game().DiceRollButton));
  runtime().advance(2);
  // In a running game a 6 would offer a pawn from the yard; with the turn at "NONE" no pawn is
  // offered, and the die does not become ready again.
  EXPECT_FALSE(anyHighlighted());
  EXPECT_FALSE(dieReady());
  EXPECT_EQ(sounds("win"), 1);
}

TEST_F(GameEnd, PlayingAgainCountsAndKeepsThePlayers) {
  for (int game = 1; game <= 2; ++game) {
    // Only the first game is opened from the menu. The second is the board that the Yes button
    // loaded, so the fixture just attaches to it.
    if (game == 1)
      openBoard(2);
    else
      attachBoard();
    finishColour(Turn::Red);
    // Waits past the 1.5 s delay so that the dialog is there to be pressed.
    runtime().advance(1.6);
    ASSERT_TRUE(dialogShown());
    ASSERT_TRUE(pressDialog("GameCompletedScreen", "YesButton"));
    EXPECT_EQ(device().prefs().getInt(PrefsKeys::gamecompleted), game);
    EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed), game);  // once per game played out
    runtime().step();
    runtime().step();
    EXPECT_EQ(screen(), "Ludo");
    EXPECT_EQ(MainMenuScript::howManyPlayers(device()), 2);
  }
  attachBoard();
  // Two games are stored as played, so the third board counts itself as 3.
  EXPECT_EQ(game().gameplayed, 3);
  EXPECT_EQ(turn(), "RED");
  EXPECT_FALSE(game().players[blue(0)]->activeSelf());
  for (int p = 0; p < kPawns; ++p) EXPECT_EQ(game().playerSteps[p], 0);
}

TEST_F(GameEnd, ExitDialogOpensAndClosesWhileTheGameGoesOn) {
  openBoard(4);
  ASSERT_TRUE(press("ExitButton"));
  EXPECT_TRUE(game().confirmScreen->activeSelf());
  ASSERT_TRUE(pressDialog("ConfirmScreen", "NoButton"));
  EXPECT_FALSE(game().confirmScreen->activeSelf());
  EXPECT_EQ(sounds("button"), 3);  // the menu's, the exit's and the no's
  // A 6 highlights pawns again, which shows that the closed dialog left the turn and the die
  // usable.
  roll(6);
  EXPECT_TRUE(anyHighlighted());
}

// One way of leaving: the stored count of games, the period set on the board, and whether the exit
// is expected to wait.
struct LeaveCase {
  const char* name;
  int stored;  // -1: nothing stored
  int period;
  bool pause;
};
void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << "stored " << c.stored << ", period " << c.period << (c.pause ? ", pause" : ", no pause");
}
class Leaving : public GameEnd, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, PausesOnlyEveryNthGame) {
  const LeaveCase& c = GetParam();
  // A case with -1 leaves the key absent, which is different from storing a 0.
  if (c.stored >= 0) device().prefs().setInt(PrefsKeys::gameplayed, c.stored);
  openBoard(2);
  // Set after opening, because the board object exists only then, and before Yes is pressed, where
  // the period is used.
  game().numberofgameTOshowad = c.period;
  ASSERT_TRUE(press("ExitButton"));
  ASSERT_TRUE(pressDialog("ConfirmScreen", "YesButton"));
  if (c.pause) {
    // The pause lasts 3 s: still on the board at 2.9 s, gone at 3.1 s.
    runtime().advance(2.9);
    EXPECT_EQ(screen(), "Ludo");
    runtime().advance(0.2);
  } else {
    runtime().step();
  }
  EXPECT_EQ(screen(), "Offline_Menu");
  EXPECT_EQ(sounds("button"), 3);  // the menu's, the exit's and the leaving one
  // Leaving stores nothing.
  EXPECT_FALSE(device().prefs().hasKey(PrefsKeys::gamecompleted));
  // The default of -1 matches the marker for nothing stored, so this one line also covers the
  // absent key.
  EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed, -1), c.stored);
}

// With a period of 3, counts of 0 and 3 pause while 1 and 4 do not. A period of 0 cannot serve as
// a divisor; there only a count of 0 pauses.
INSTANTIATE_TEST_SUITE_P(Counts, Leaving,
                         ::testing::Values(LeaveCase{"NothingStored", -1, 3, true},
                                           LeaveCase{"FirstGamePlayed", 1, 3, false},
                                           LeaveCase{"ThirdGamePlayed", 3, 3, true},
                                           LeaveCase{"FourthGamePlayed", 4, 3, false},
                                           LeaveCase{"PeriodZeroNothingPlayed", 0, 0, true},
                                           LeaveCase{"PeriodZeroGamesPlayed", 2, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Impatient players press again during the pause: the menu still comes 3 s after the first
// press, once, with one leaving sound.
TEST_F(GameEnd, PressingLeaveAgainDuringThePauseChangesNothing) {
  openBoard(2);
  ASSERT_TRUE(press("ExitButton"));
  ASSERT_TRUE(pressDialog("ConfirmScreen", "YesButton"));
  // The presses come at 0, 2 and 2.5 s and the check at 3.1 s. If a later press restarted the
  // pause, the board would still be showing.
  runtime().advance(2);
  ASSERT_TRUE(pressDialog("ConfirmScreen", "YesButton"));
  runtime().advance(0.5);
  ASSERT_TRUE(pressDialog("ConfirmScreen", "YesButton"));
  runtime().advance(0.6);
  EXPECT_EQ(screen(), "Offline_Menu");
  EXPECT_EQ(sounds("button"), 3);  // the menu's, the exit's and the leaving one
  // Runs beyond 5 and 5.5 s, when pauses begun by the second and third press would end, to show
  // that neither loads the menu again.
  runtime().advance(5);
  EXPECT_EQ(screen(), "Offline_Menu");
  EXPECT_EQ(sounds("button"), 3);
}

TEST_F(GameEnd, PressingNoTwiceOnTheGameOverDialogLeavesOnce) {
  openBoard(2);
  finishColour(Turn::Red);
  runtime().advance(1.6);
  ASSERT_TRUE(pressDialog("GameCompletedScreen", "NoButton"));  // no pause after a first game
  // No step has run since the first press, so the dialog is still up and takes this one too.
  ASSERT_TRUE(pressDialog("GameCompletedScreen", "NoButton"));  // in the same frame
  runtime().step();
  EXPECT_EQ(screen(), "Offline_Menu");
  EXPECT_EQ(sounds("button"), 2);  // the menu's and the leaving one
}

TEST_F(GameEnd, LeavingAfterTheFirstFinishedGameHasNoPause) {
  openBoard(2);
  finishColour(Turn::Red);
  runtime().advance(1.6);
  ASSERT_TRUE(pressDialog("GameCompletedScreen", "NoButton"));
  runtime().step();
  EXPECT_EQ(screen(), "Offline_Menu");
  // Choosing No leaves this counter alone; only Yes writes it.
  EXPECT_FALSE(device().prefs().hasKey(PrefsKeys::gamecompleted));
  EXPECT_EQ(device().prefs().getInt(PrefsKeys::gameplayed), 1);
}

}  // namespace
}  // namespace zx::offline::testing
