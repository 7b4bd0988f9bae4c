// The match screen driven through its operations on virtual time: seats, the turn timer,
// automatic moves, joints, finishing, the results window and leaving.
#include "game/match/update_player_timer.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using namespace zx::rules;
using zx::testing::MatchDevice;

namespace {
// Forms a joint of pawns a (main) and b of seat 0 on route index `at`, without animation.
void makeJoint(LudoBoard& board, int a, int b, int at) {
  // Pawn b waits on `at` and pawn a starts one square behind, because the joint is formed by an
  // arrival and not by placing. With `at` = 6, a moves from 5 to 6 and lands on b.
  board.place(pawnCode(0, b), at);
  board.place(pawnCode(0, a), at - 1);
  board.beginMove(pawnCode(0, a), 1);
  ASSERT_TRUE(board.arrive(pawnCode(0, a)).jointFormed);
}
}  // namespace

TEST(Seats, TwoPlayersUseTheDiagonalSeats) {
  MatchDevice m;
  // The non-empty table puts the match in a room although the opponent is a bot, so the stake
  // counts: 2 x 500 gives the first prize of 1000 below.
  m.start({"_BOT0"}, 0, MyGameMode::Classic, 500, {{"m", "ClassicTwoPlayer500"}});
  auto& gui = m.gui();
  EXPECT_EQ(gui.seatOfPlayer(gui.myIndex), 0);
  // The two player indices are 0 and 1, so 1 - myIndex is the opponent.
  EXPECT_EQ(gui.seatOfPlayer(1 - gui.myIndex), 2);
  EXPECT_FALSE(gui.Players[1]->activeSelf());
  EXPECT_FALSE(gui.Players[3]->activeSelf());
  for (auto* pawn : gui.PlayersPawns[1]) EXPECT_FALSE(pawn->activeSelf());
  EXPECT_TRUE(gui.Players[2]->activeSelf());
  EXPECT_FALSE(gui.SecondPrizeObject->activeSelf()) << "no second prize with two players";
  EXPECT_EQ(gui.firstPlacePrize, 1000);
}

TEST(Seats, FourPlayersSitInIdOrderFromTheLocalSeat) {
  MatchDevice m(1, "ME");
  // Ids sort by character code: "M" < "R" < "_" < "z". The local player therefore has index 0, and
  // each player's seat equals their index.
  m.start({"RIVAL", "_BOT0", "zed"}, 0, MyGameMode::Classic);
  auto& gui = m.gui();
  ASSERT_EQ(gui.playerObjects.size(), 4u);
  EXPECT_EQ(gui.playerObjects[0]->id, "ME");
  EXPECT_EQ(gui.playerObjects[1]->id, "RIVAL");
  EXPECT_EQ(gui.playerObjects[2]->id, "_BOT0");
  EXPECT_EQ(gui.playerObjects[3]->id, "zed");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gui.seatOfPlayer(i), i);
  // The two prizes together are the four stakes: 1500 + 500 = 4 x 500.
  EXPECT_EQ(gui.firstPlacePrize, 1500);
  EXPECT_EQ(gui.secondPlacePrize, 500);
  EXPECT_EQ(m.room->count(toInt(EnumRoom::ReadyToPlay)), 1);
}

// Three players (a private room): every phone sees the same number of squares from one
// player's start square to another's, and the fourth seat stays empty.
TEST(Seats, ThreePlayersKeepTheSameDistancesOnEveryPhone) {
  const std::vector<std::string> ids{"A", "B", "C"};
  std::vector<std::unique_ptr<MatchDevice>> phones;
  for (size_t p = 0; p < ids.size(); ++p) {
    std::vector<std::string> others;
    for (auto& id : ids)
      if (id != ids[p]) others.push_back(id);
    // Held by pointer because a MatchDevice keeps a reference into its own runtime and must stay
    // put when the vector grows.
    phones.push_back(std::make_unique<MatchDevice>(p + 1, ids[p]));
    phones.back()->start(others, 0, MyGameMode::Classic);
  }
  // Each phone seats its own player at 0, so absolute squares differ between phones and only
  // distances can be compared. Adding kTrackSquares before the remainder keeps the result from
  // going negative when b is less than a.
  auto distance = [](MatchDevice& m, int from, int to) {
    auto& gui = m.gui();
    const int a = m.board().squareOf(gui.seatOfPlayer(from), 0);
    const int b = m.board().squareOf(gui.seatOfPlayer(to), 0);
    return (b - a + kTrackSquares) % kTrackSquares;
  };
  for (auto& phone : phones) {
    auto& gui = phone->gui();
    ASSERT_EQ(gui.playerObjects.size(), 3u);
    EXPECT_EQ(gui.seatOfPlayer(gui.myIndex), 0);
    // The gap is the seat just before player 0's, wrapping round: with player 0 on seat 3 it is
    // seat 2, and with player 0 on seat 0 it is seat 3.
    const int empty = gui.seatOfPlayer(0) == 0 ? 3 : gui.seatOfPlayer(0) - 1;
    EXPECT_FALSE(gui.Players[empty]->activeSelf()) << phone->me;
    for (auto* pawn : gui.PlayersPawns[empty]) EXPECT_FALSE(pawn->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(gui.Players[gui.seatOfPlayer(i)]->activeSelf());
    // The first phone is the reference for all pairs, in both directions.
    for (int from = 0; from < 3; ++from)
      for (int to = 0; to < 3; ++to)
        EXPECT_EQ(distance(*phone, from, to), distance(*phones[0], from, to))
            << phone->me << ": player " << from << " to player " << to;
  }
}

// Each phone picks its own turn r of the colours and the board; every r shows its row.
TEST(Seats, ColoursAndBoardTurnFollowTheChosenRow) {
  std::array<bool, 4> seen{};
  // The turn depends on the seed, so seeds from 1 to 59 are tried until all four turns have come
  // up.
  for (uint64_t seed = 1; seed < 60 && !(seen[0] && seen[1] && seen[2] && seen[3]); ++seed) {
    MatchDevice m(seed);
    m.start({"_BOT0"}, 0, MyGameMode::Classic);
    auto& gui = m.gui();
    const int r = gui.colourTurn;
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 4);
    seen[r] = true;
    // Each row is the one above shifted right by one seat, so seat s in row r has the colour of
    // seat (s - r) mod 4 in row 0. For r = 1, seat 0 gets row 0's last colour, blue.
    const std::array<std::array<Color, 4>, 4> rows{{
        {gui.colorYellow, gui.colorGreen, gui.colorRed, gui.colorBlue},
        {gui.colorBlue, gui.colorYellow, gui.colorGreen, gui.colorRed},
        {gui.colorRed, gui.colorBlue, gui.colorYellow, gui.colorGreen},
        {gui.colorGreen, gui.colorRed, gui.colorBlue, gui.colorYellow},
    }};
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(gui.diceBackgrounds[s]->tint, rows[r][s]) << "r " << r << " seat " << s;
      for (Image* pawn : gui.playersPawns[s])
        EXPECT_EQ(pawn->tint, rows[r][s]) << "r " << r << " seat " << s;
    }
    EXPECT_FLOAT_EQ(gui.ludoBoard->rotation(), -90.f * static_cast<float>(r));
  }
  // Without this the test could pass with a row that no seed ever reached.
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

TEST(Timer, WarnsOncePerMatchAndEndsTheLocalTurn) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);  // "_BOT0" < "me": the local player is index 1
  auto& gui = m.gui();
  ASSERT_EQ(gui.currentPlayerIndex, gui.myIndex);
  // The warning is due at 15 s and the ring is empty at 20 s. The checks fall at 14.9, 15.1 and
  // 20.1 s, just to either side of the first mark and just past the second.
  m.runtime.advance(14.9);
  EXPECT_EQ(m.sounds("warning"), 0);
  m.runtime.advance(0.2);
  EXPECT_EQ(m.sounds("warning"), 1);
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex);
  m.runtime.advance(5.0);
  EXPECT_NE(gui.currentPlayerIndex, gui.myIndex) << "the empty ring ends the local turn";
  ASSERT_TRUE(m.runtime.runUntil([&] { return gui.currentPlayerIndex == gui.myIndex; }, 120));
  // Long enough to pass the 15 s mark of the second local turn, where a repeated warning would be
  // heard.
  m.runtime.advance(20.5);
  EXPECT_EQ(m.sounds("warning"), 1) << "a seat's warning plays once per match";
}

TEST(Timer, AThrowRefillsTheRing) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  // The local player has index 1 but sits at seat 0, and the timers are looked up by seat.
  auto& ring = *m.gui().PlayersTimers[0]->get<UpdatePlayerTimer>();
  m.runtime.advance(10);
  // Ten of the ring's twenty seconds have gone; the tolerance of 0.02 equals 0.4 s.
  EXPECT_NEAR(ring.timer->fillAmount, 0.5f, 0.02f);
  m.throwLocal(3);  // all pawns in the yard: nothing moves, the turn passes 1 s later
  EXPECT_TRUE(ring.paused);
  m.runtime.advance(0.55);
  EXPECT_GE(ring.timer->fillAmount, 0.99f) << "full again when the face shows";
}

TEST(Turn, NothingToMovePassesAfterOneSecond) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.throwLocal(4);
  // The die rolls for 0.5 s and the pass follows 1 s later, at 1.5 s. The checks at 1.4 and 1.7 s
  // lie on either side of it.
  m.runtime.advance(0.5 + 0.9);
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex);
  m.runtime.advance(0.3);
  EXPECT_NE(gui.currentPlayerIndex, gui.myIndex);
}

TEST(Turn, ASingleMovablePawnMovesWithoutATap) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  // The other three pawns are in the yard and a 3 does not bring them out, which leaves this one
  // as the only choice.
  m.board().place(pawnCode(0, 2), 10);
  m.throwLocal(3);
  // Half a second of rolling, three steps of 0.13 s and a small margin: 0.99 s in all.
  m.runtime.advance(0.5 + 3 * 0.13 + 0.1);
  EXPECT_EQ(m.board().pawn(pawnCode(0, 2)).currentPosition, 13);
  // The square's own count must follow the pawn. squareOf turns seat 0's route index 13 into the
  // square shared by all seats.
  EXPECT_EQ(m.board().square(m.board().squareOf(0, 13)).count, 1);
  EXPECT_EQ(m.sounds("step"), 3);
}

TEST(Turn, ACaptureGivesAnotherThrow) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  auto& board = m.board();
  // Route indices are relative to a seat, so the loop below searches for seat 2's index of the
  // same square. It ends only if that square lies on seat 2's route. The square must also be
  // unprotected for the capture to happen.
  const int target = board.squareOf(0, 18);
  ASSERT_FALSE(board.isProtectedPlace(target));
  int theirs = 0;
  while (board.squareOf(2, theirs) != target) ++theirs;
  board.place(pawnCode(2, 0), theirs);
  // 15 + 3 = 18, the square where the other pawn stands.
  board.place(pawnCode(0, 2), 15);
  m.throwLocal(3);
  m.runtime.advance(0.5 + 3 * 0.13 + 0.5);
  EXPECT_EQ(board.pawn(pawnCode(0, 2)).currentPosition, 18);
  EXPECT_FALSE(board.pawn(pawnCode(2, 0)).isOnBoard) << "captured";
  // Longer than the one-second delay of a passing turn, so a turn that passed despite the capture
  // would show by now.
  m.runtime.advance(1.5);
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex) << "the turn stays after a capture";
  EXPECT_TRUE(m.canThrow());
}

TEST(Turn, ThirdSixIsNotPlayed) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.board().place(pawnCode(0, 0), 10);
  m.board().place(pawnCode(0, 1), 40);
  // Counts as two sixes already thrown, which makes the next one the third.
  m.state().sixesInARow = 2;
  m.throwLocal(6);
  m.runtime.advance(0.6);
  EXPECT_TRUE(m.highlighted().empty());
  m.runtime.advance(1.0);
  EXPECT_NE(gui.currentPlayerIndex, gui.myIndex);
  EXPECT_EQ(m.board().pawn(pawnCode(0, 0)).currentPosition, 10);
}

// After a joint's move the turn is handled exactly once, whichever pawn of it was tapped and
// also when it dissolves on a safe square.
struct JointCase {
  bool tapMain;
  int roll;
};
void PrintTo(const JointCase& c, std::ostream* os) {
  *os << (c.tapMain ? "tap on the main pawn" : "tap on the partner") << ", roll " << c.roll;
}
class JointTurn : public ::testing::TestWithParam<JointCase> {};
TEST_P(JointTurn, HandledOnce) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Master);
  auto& gui = m.gui();
  makeJoint(m.board(), 0, 1, 6);        // 6 + roll / 2 reaches the star square 8 for a 4
  m.board().place(pawnCode(0, 2), 30);  // a second choice, so a tap is needed
  // A pawn already home cannot be chosen. What lights up is both pawns of the joint and pawn 2,
  // hence the three expected below.
  m.board().place(pawnCode(0, 3), kHomeIndex);
  // Both counters are read before the throw, so the checks below measure only what this throw
  // causes.
  const size_t turnsBefore = gui.turnHashes.size();
  const int turnSounds = m.sounds("turn");
  m.throwLocal(GetParam().roll);
  m.runtime.advance(0.6);
  auto lit = m.highlighted();
  ASSERT_EQ(lit.size(), 3u);
  {
    DeviceScope scope(m.device);
    (GetParam().tapMain ? m.ludo().Pawns[0][0] : m.ludo().Pawns[0][1])->button->press();
  }
  // A joint moves half the roll, two squares for a 4 and three for a 6, so three step times cover
  // both cases.
  m.runtime.advance(3 * 0.13 + 0.1);
  // A 4 takes the joint from 6 to 8, the star square, where it dissolves. A 6 takes it to 9, where
  // it stays together.
  const bool dissolved = !m.board().inJoint(pawnCode(0, 0));
  EXPECT_EQ(dissolved, GetParam().roll == 4);
  if (GetParam().roll == 6) {
    EXPECT_TRUE(m.canThrow()) << "a six throws again";
    // The extra throw plays the turn sound again but adds no board hash, because the same turn
    // goes on.
    EXPECT_EQ(m.sounds("turn"), turnSounds + 1);
    EXPECT_EQ(gui.turnHashes.size(), turnsBefore);
  } else {
    // Waits out the one-second pass. The count must then rise by exactly one; handling the turn
    // for both pawns of the joint would add more.
    m.runtime.advance(1.1);
    EXPECT_EQ(gui.turnHashes.size(), turnsBefore + 1) << "the turn passes once";
    EXPECT_NE(gui.currentPlayerIndex, gui.myIndex);
  }
}
INSTANTIATE_TEST_SUITE_P(Table, JointTurn,
                         ::testing::Values(JointCase{true, 4}, JointCase{false, 4},
                                           JointCase{true, 6}, JointCase{false, 6}),
                         [](const auto& info) {
                           // Gives names such as MainPawnRolls4.
                           return std::string(info.param.tapMain ? "MainPawn" : "Partner") +
                                  "Rolls" + std::to_string(info.param.roll);
                         });

TEST(Finish, AJointComingHomeFinishesThePlayer) {
  MatchDevice m;
  // The table puts the match in a room, so the stake is really taken and the prize paid.
  m.start({"_BOT0"}, 1, MyGameMode::Master, 500, {{"m", "MasterTwoPlayer500"}});
  auto& gui = m.gui();
  m.board().setCanEnterHome(0, true);
  m.board().place(pawnCode(0, 2), kHomeIndex);
  m.board().place(pawnCode(0, 3), kHomeIndex);
  // Two squares short of home, which a joint covers with a 4. With the other two pawns already
  // there, this one arrival brings all four home.
  makeJoint(m.board(), 0, 1, kHomeIndex - 2);
  m.throwLocal(4);
  m.runtime.advance(0.6 + 2 * 0.13 + 0.2);
  EXPECT_TRUE(gui.iFinished);
  ASSERT_EQ(gui.playersFinished.size(), 2u) << "the bot left alone is placed next";
  EXPECT_EQ(gui.playersFinished[0]->id, "me");
  EXPECT_TRUE(gui.FinishWindowActive);
  // 10000 - 500 + 2 x 500 and the win on the screen; the backend books its own ledger and
  // statistics, never the client's.
  EXPECT_EQ(m.gm().myPlayerData.GetCoins(), 10500);
  EXPECT_EQ(m.gm().myPlayerData.GetTwoPlayerWins(), 1);
  EXPECT_EQ(m.backend->value("me", "Coins").value_or(""), "10000");
  EXPECT_EQ(m.backend->value("me", "TwoPlayerWins").value_or(""), "0");
  EXPECT_TRUE(gui.ActivePlayers[0]->Crown->activeSelf());
}

TEST(Finish, QuickEndsOnTheFirstPawnHome) {
  MatchDevice m;
  m.start({"_BOT0", "_BOT1", "_BOT2"}, 3, MyGameMode::Quick);  // "me" sorts last
  auto& gui = m.gui();
  ASSERT_EQ(gui.currentPlayerIndex, gui.myIndex);
  m.board().setCanEnterHome(0, true);
  // The throw of 3 brings this pawn exactly home while the other three are still in the yard, so
  // only the Quick rule can finish the player.
  m.board().place(pawnCode(0, 0), kHomeIndex - 3);
  m.throwLocal(3);
  m.runtime.advance(0.6 + 3 * 0.13 + 0.2);
  EXPECT_TRUE(gui.iFinished);
  EXPECT_FALSE(gui.FinishWindowActive) << "three bots still play";
  EXPECT_TRUE(gui.TIPButtonObject->activeSelf());
  {
    DeviceScope scope(m.device);
    gui.LeaveGame(false);  // shows the results instead of leaving
  }
  m.runtime.step();
  EXPECT_TRUE(gui.FinishWindowActive);
  EXPECT_EQ(m.device.screens().current(), "GameScene");
  {
    // With the results now open, this second call really leaves; the screen change is checked
    // after one more step.
    DeviceScope scope(m.device);
    gui.LeaveGame(true);
  }
  m.runtime.step();
  EXPECT_EQ(m.device.screens().current(), "MenuScene");
  EXPECT_EQ(m.gm().readyPlayersCount, 1);
}

TEST(Finish, TipButtonToggles) {
  MatchDevice m;
  m.start({"_BOT0"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  DeviceScope scope(m.device);
  gui.TIPButton();
  EXPECT_TRUE(gui.TIPObject->activeSelf());
  gui.TIPButton();
  EXPECT_FALSE(gui.TIPObject->activeSelf());
}

TEST(Bot, PausesAndDiceComeFromTheSharedScript) {
  MatchDevice m;
  // The entries all differ, so the value and the pause seen below reveal which index was used.
  // They are set before start(), which returns with the bot's turn already begun.
  m.gm().botDiceValues = {1, 2, 3};
  m.gm().botDelays = {2.0f, 2.2f, 2.4f};
  m.start({"_BOT0"}, 0, MyGameMode::Classic);  // the bot (index 0) moves first
  auto& gui = m.gui();
  ASSERT_EQ(gui.currentPlayerIndex, 0);
  auto* botDice = gui.diceOf(0);
  EXPECT_EQ(m.state().botCounter, 1);
  // At 2.1 s a pause of 2.0 would be over, and at 2.3 s one of 2.4 would still be running. Only
  // 2.2, the entry at index 1, fits both checks.
  m.runtime.advance(2.1);
  EXPECT_FALSE(botDice->rolling()) << "the pause is botDelays[(0 + 1) mod 3]";
  m.runtime.advance(0.2);
  EXPECT_TRUE(botDice->rolling());
  EXPECT_EQ(botDice->steps, 3) << "the value is botDiceValues[(1 + 1) mod 3]";
  // Half a second of rolling and the one-second pass take 1.5 s from the throw, so the turn has
  // gone over by now.
  m.runtime.advance(1.6);
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex)
      << "nothing to move: the bot's turn ends by itself";
}

TEST(Bot, ASingleMovablePawnMovesRightAfterTheDie) {
  MatchDevice m;
  // Equal entries make the test independent of where in the script the bot starts.
  m.gm().botDiceValues = {4, 4};
  m.gm().botDelays = {2.0f, 2.0f};
  m.start({"_BOT0"}, 0, MyGameMode::Classic);
  // The bot has player index 0, but seat 0 belongs to the local player, so its seat has to be
  // looked up.
  const int seat = m.gui().seatOfPlayer(0);
  m.board().place(pawnCode(seat, 1), 10);
  // The pause, the roll and a small margin make 2.55 s. The board holds 14 as soon as the move
  // begins, before the four steps have been shown; a second pause of 2 s would leave the pawn on
  // 10.
  m.runtime.advance(2.0 + 0.5 + 0.05);
  EXPECT_EQ(m.board().pawn(pawnCode(seat, 1)).currentPosition, 14)
      << "no second pause before the move";
}
