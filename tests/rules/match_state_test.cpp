// The match as a plain state machine: the one check of every command, the commands' wire
// forms, and whole matches stepped without a screen.
#include <gtest/gtest.h>

#include <random>

#include "tests/rules/rule_sets.h"
#include "rules/match_state.h"
#include "tests/support/rules_runner.h"

using namespace zx::rules;

namespace {
using namespace zx::rules::test_sets;

// `rng() % 6 + 1` gives 1 to 6, and the same seed gives the same script each time.
BotScript scriptFrom(uint64_t seed) {
  std::mt19937_64 rng(seed);
  BotScript s;
  for (int i = 0; i < 100; ++i) s.dice.push_back(static_cast<int>(rng() % 6) + 1);
  for (int i = 0; i < 100; ++i) s.delays.push_back(2.0f);
  return s;
}

// The bot script has the fixed seed 7, so matches differ only by the arguments and by what the
// humans do.
MatchState started(int players, std::vector<bool> bots, RuleSet rules = kClassic, int first = 0) {
  MatchSetup setup;
  setup.players = players;
  setup.rules = rules;
  setup.bots = std::move(bots);
  setup.botScript = scriptFrom(7);
  setup.firstPlayer = first;
  // Two players sit opposite each other: player 1 takes seat 2, so their pawns are `pawnCode(2,
  // ...)` in the tests below.
  if (players == 2) setup.seatOfPlayer = {0, 2, 1, 3};
  MatchState s;
  s.start(setup);
  s.beginTurn();
  return s;
}
}  // namespace

// --- the one check ------------------------------------------------------------------------------

struct CheckCase {
  const char* name;
  // The command names a player itself and `sender` is who really sent it; the two are kept apart
  // so that a case can make them disagree.
  TurnCommand command;
  int sender;
  bool thrown;  // player 0 has thrown a 6 before the command
  std::optional<Refusal> refusal;
};
class Check : public ::testing::TestWithParam<CheckCase> {};
TEST_P(Check, DecidesByTurnPhaseAndBoard) {
  const auto& c = GetParam();
  MatchState s = started(2, {false, false});
  // One pawn stands on the track and the others stay in the yard, so a six can be played both
  // ways.
  s.board.place(pawnCode(0, 0), 10);
  if (c.thrown) s.throwDie(6);
  EXPECT_EQ(check(s, c.command, c.sender), c.refusal) << c.name;
}
// An empty optional means that the command is not refused.
constexpr std::optional<Refusal> kAllowed;
// Some rows also fix the order of the checks. Sender 5 naming player 0 is an unknown sender before
// it is a mismatch, and player 0 naming player 1 is a mismatch before the turn is looked at. The
// current player may end the turn with a move still due, and a finish may be reported out of turn.
INSTANTIATE_TEST_SUITE_P(
    Table, Check,
    ::testing::Values(
        CheckCase{"own throw", DiceRoll{3, 0}, 0, false, kAllowed},
        CheckCase{"throw naming another", DiceRoll{3, 1}, 0, false, Refusal::NotTheSender},
        CheckCase{"throw out of turn", DiceRoll{3, 1}, 1, false, Refusal::NotYourTurn},
        CheckCase{"throw of no die value", DiceRoll{7, 0}, 0, false, Refusal::NoDieValue},
        CheckCase{"second throw before moving", DiceRoll{3, 0}, 0, true, Refusal::NoThrowDue},
        CheckCase{"move of the thrown value", PawnMove{0, 0, 6}, 0, true, kAllowed},
        CheckCase{"yard pawn out on the six", PawnMove{1, 0, 6}, 0, true, kAllowed},
        CheckCase{"move of another value", PawnMove{0, 0, 5}, 0, true, Refusal::NoThrowToMove},
        CheckCase{"move before a throw", PawnMove{0, 0, 6}, 0, false, Refusal::NoThrowToMove},
        CheckCase{"move of no pawn", PawnMove{4, 0, 6}, 0, true, Refusal::BoardRefusesMove},
        CheckCase{"move for another player", PawnMove{0, 1, 6}, 1, true, Refusal::NotYourTurn},
        CheckCase{"removal of no pawn", PawnRemove{0, 4}, 0, false, Refusal::NoSuchPawn},
        CheckCase{"turn end of the current player", NextPlayerTurn{0}, 0, true, kAllowed},
        CheckCase{"turn end of another", NextPlayerTurn{1}, 1, false, Refusal::NotYourTurn},
        CheckCase{"turn end naming another", NextPlayerTurn{1}, 0, false, Refusal::NotTheSender},
        CheckCase{"unknown sender", DiceRoll{3, 0}, 5, false, Refusal::UnknownSender},
        CheckCase{"own finish", FinishedGame{1}, 1, false, kAllowed},
        CheckCase{"finish of another", FinishedGame{0}, 1, false, Refusal::NotTheSender}));

TEST(Check, TheThirdSixLeavesOnlyTheTurnEnd) {
  MatchState s = started(2, {false, false});
  s.board.place(pawnCode(0, 0), 10);
  // The pawn goes from 10 to 16 and then to 22, and each six played leaves the same player to
  // throw again.
  for (int i = 0; i < 2; ++i) {
    s.throwDie(6);
    ASSERT_FALSE(s.apply(PawnMove{0, 0, 6}, 0)) << "six " << i + 1 << " is played";
  }
  // The third six is accepted as a throw; only playing it is refused.
  ASSERT_FALSE(s.apply(DiceRoll{6, 0}, 0));
  EXPECT_TRUE(s.decision.thirdSix);
  EXPECT_EQ(check(s, PawnMove{0, 0, 6}, 0), Refusal::NoThrowToMove)
      << "the third six is not played";
  EXPECT_EQ(check(s, DiceRoll{6, 0}, 0), Refusal::NoThrowDue);
  EXPECT_FALSE(s.apply(NextPlayerTurn{0}, 0));
  EXPECT_EQ(s.currentPlayer, 1);
  // The count must start afresh, or the next player would inherit these sixes.
  EXPECT_EQ(s.sixesInARow, 0);
}

TEST(Check, AMoveUnderWayRefusesTheTurnEnd) {
  MatchState s = started(2, {false, false});
  s.board.place(pawnCode(0, 0), 10);
  s.throwDie(3);
  // `beginMove` and `completeMove` are the two halves of a move, and the state between them is
  // what this test needs. `apply` with a `PawnMove` does both at once.
  s.beginMove(pawnCode(0, 0));
  EXPECT_EQ(check(s, NextPlayerTurn{0}, 0), Refusal::MoveUnderWay);
  s.completeMove();
  EXPECT_EQ(check(s, NextPlayerTurn{0}, 0), std::nullopt);
  EXPECT_EQ(s.phase, TurnPhase::End);
}

TEST(Check, ACaptureAndAPawnHomeThrowAgain) {
  MatchState s = started(2, {false, false});
  s.board.place(pawnCode(0, 0), 10);
  // Positions count from each seat's own start, and seat 2 starts 26 squares further on. Taking 26
  // off, with one lap added to stay positive, puts this pawn on the square that player 0 reaches
  // from 10 with a 4.
  s.board.place(pawnCode(2, 0), 14 + kTrackSquares - 26);  // player 1 on square 14
  s.throwDie(4);
  s.beginMove(pawnCode(0, 0));
  const MoveOutcome capture = s.completeMove();
  EXPECT_EQ(capture.arrival.captured.size(), 1u);
  EXPECT_TRUE(capture.extraThrow);
  EXPECT_EQ(check(s, DiceRoll{2, 0}, 0), std::nullopt);
  // Two squares before home, so the throw of 2 brings the pawn in exactly.
  s.board.place(pawnCode(0, 1), kHomeIndex - 2);
  s.throwDie(2);
  ASSERT_FALSE(s.apply(PawnMove{1, 0, 2}, 0));
  EXPECT_EQ(s.phase, TurnPhase::Throw) << "a pawn home throws again";
}

// --- the wire forms -----------------------------------------------------------------------------

TEST(Commands, WireFormsAndBack) {
  // The position in this list is the player number. A finish travels as the id, so player 1
  // becomes "BEN".
  const PlayerIds ids{"ANNA", "BEN"};
  struct Case {
    TurnCommand command;
    Content wire;
  };
  // The field order differs by command: a move is pawn, player, value, as in "3;1;6", while a
  // removal is player, then pawn. A turn end is a bare number, not a text.
  for (const Case& c :
       {Case{DiceRoll{6, 1}, std::string("6;1")}, Case{PawnMove{3, 1, 6}, std::string("3;1;6")},
        Case{PawnRemove{1, 3}, std::string("1;3")}, Case{NextPlayerTurn{1}, int32_t{1}},
        Case{FinishedGame{1}, std::string("BEN")}}) {
    EXPECT_EQ(encode(c.command, ids), c.wire);
    auto back = parseTurnCommand(code(codeOf(c.command)), c.wire, ids);
    ASSERT_TRUE(std::holds_alternative<TurnCommand>(back)) << std::get<std::string>(back);
    EXPECT_EQ(encode(std::get<TurnCommand>(back), ids), c.wire);
  }
  // A known event code that is no turn command gets a reason back instead of a command.
  EXPECT_TRUE(std::holds_alternative<std::string>(
      parseTurnCommand(code(EventCode::ReadyToPlay), int32_t{0}, ids)));
  // "X" belongs to no player of this match, so the finish cannot be assigned.
  EXPECT_TRUE(std::holds_alternative<std::string>(
      parseTurnCommand(code(EventCode::FinishedGame), std::string("X"), ids)));
  // Every phrase of the packs travels, ';' and all; the nickname is the last field.
  for (const std::string phrase : {"Hello", ";D", ";)", "a;b;c", ";", ""}) {
    // The split has to be at the last ';': "a;b;c;ANNA" gives the phrase "a;b;c", and an empty
    // phrase travels as ";ANNA".
    auto chat = parseChatText(encode(ChatText{phrase, "ANNA"}));
    ASSERT_TRUE(std::holds_alternative<ChatText>(chat)) << phrase;
    EXPECT_EQ(std::get<ChatText>(chat).text, phrase);
    EXPECT_EQ(std::get<ChatText>(chat).nickname, "ANNA");
  }
  // The first has no separator and the second no nickname after it; the empty text has neither.
  for (const std::string bad : {"Hello", "Hello;", ""})
    EXPECT_TRUE(std::holds_alternative<std::string>(parseChatText(bad))) << bad;
  EXPECT_TRUE(std::holds_alternative<std::string>(parseChatText(int32_t{3})));
  EXPECT_TRUE(std::holds_alternative<std::string>(parseAddFriend(std::string("a;b"))));
}

// --- whole matches without a screen -------------------------------------------------------------

struct Table {
  int players;
  RuleSet rules;
};
class WholeMatch : public ::testing::TestWithParam<Table> {};

// Humans throw from their own generator and take a random allowed pawn; bots play their script.
// Every command a player gives passes the check, every match ends with every place given, and the
// same seed gives the same match.
TEST_P(WholeMatch, EndsWithEveryPlaceAndReplaysTheSame) {
  // Plays a whole match and returns its hashes, so two runs are compared along the way and not
  // just by their result.
  auto play = [&](uint64_t seed) {
    const int n = GetParam().players;
    std::vector<bool> bots(n);
    // Players with odd numbers are bots: with four players these are 1 and 3.
    for (int p = 0; p < n; ++p) bots[p] = p % 2 == 1;
    // The seed also picks who begins; with three players the seeds 1, 2 and 3 start players 1, 2
    // and 0.
    MatchState s = started(n, bots, GetParam().rules, static_cast<int>(seed % n));
    std::mt19937_64 rng(seed);
    // Throws and choices draw on one generator, so an extra or missing draw shifts everything
    // after it and shows up in the hashes.
    zx::testing::HumanPlayer human{
        [&] { return static_cast<int>(rng() % 6) + 1; },
        [&](const MoveDecision& d) { return d.movable[rng() % d.movable.size()]; }};
    const auto hashes = zx::testing::playByRules(s, human);
    EXPECT_LE(s.activeCount(), 1) << "the match ends";
    // The last player left is not entered in the order, hence one place fewer than players.
    EXPECT_EQ(static_cast<int>(s.finishingOrder.size()), n - 1);
    return hashes;
  };
  for (uint64_t seed : {1u, 2u, 3u}) EXPECT_EQ(play(seed), play(seed));
}
INSTANTIATE_TEST_SUITE_P(Rules, WholeMatch,
                         ::testing::Values(Table{2, kClassic}, Table{3, kQuick}, Table{4, kMaster},
                                           Table{4, kClassic}));

TEST(WholeMatch, ALeaverLosesTheirPawnsAndTheirTurns) {
  MatchState s = started(3, {false, false, false});
  s.board.place(pawnCode(1, 0), 5);
  // Four pawns come back although only one was on the track: the yard pawns are reported too.
  EXPECT_EQ(s.removePlayer(1).size(), 4u) << "every pawn of the seat goes back";
  EXPECT_FALSE(s.board.pawn(pawnCode(1, 0)).isOnBoard);
  ASSERT_FALSE(s.apply(NextPlayerTurn{0}, 0));
  // The turn passes from 0 straight to 2, because the player who left is skipped.
  EXPECT_EQ(s.currentPlayer, 2);
}
