// A device that comes back into a match takes the referee's account of it over: every state of
// whole matches survives the text form and a differently turned board with the same hash, and
// plays on from there exactly as the original does.
#include "rules/match_restore.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/rules/rule_sets.h"

using namespace zx::rules;

namespace {
using namespace zx::rules::test_sets;

// Starts a match whose last player is a bot. The generator has a fixed seed, so each call yields
// the same bot script, and a restored table plays the same bot turns as the original.
MatchState restoreStart(int players, std::array<int, kSeats> seats, RuleSet rules) {
  MatchSetup setup;
  setup.players = players;
  setup.rules = rules;
  setup.seatOfPlayer = seats;
  setup.bots.assign(players, false);
  setup.bots[players - 1] = true;
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) setup.botScript.dice.push_back(static_cast<int>(rng() % 6) + 1);
  setup.botScript.delays.assign(200, 2.0f);
  MatchState s;
  // `start` comes before `beginTurn`, so the returned state is already waiting for its first
  // player.
  s.start(setup);
  s.beginTurn();
  return s;
}

// The next step of an honest table: a bot's whole turn, or the human's throw, move or turn end.
void restoreStep(MatchState& s, std::mt19937_64& rng) {
  const int cur = s.currentPlayer;
  if (s.isBot[cur] && s.phase == TurnPhase::Throw) return s.playBotTurn();
  if (s.phase == TurnPhase::Throw) {
    // An ASSERT leaves only this helper, not the calling test; the hash comparison after the step
    // then shows the difference.
    ASSERT_FALSE(s.apply(DiceRoll{static_cast<int>(rng() % 6) + 1, cur}, cur));
  } else if (s.phase == TurnPhase::Move) {
    const auto& d = s.decision;
    // A pawn chosen by the rules draws nothing from the generator. Otherwise one number picks
    // among the movable pawns, so equal states use up equally many numbers.
    const PawnCode p = d.autoPawn != kNoPawn ? d.autoPawn : d.movable[rng() % d.movable.size()];
    ASSERT_FALSE(s.apply(PawnMove{indexOf(p), cur, s.lastThrow}, cur));
  } else {
    ASSERT_FALSE(s.apply(NextPlayerTurn{cur}, cur));
  }
}

// Sends the state through capture, text, parsing and restoring, into a fresh match that may seat
// the players differently.
MatchState restoredCopy(const MatchState& original, int players, std::array<int, kSeats> seats,
                        RuleSet rules) {
  MatchRestore account = captureRestore(original);
  // The ids are added by hand, one for each player, since the match state given to
  // `captureRestore` works with player numbers.
  for (int p = 0; p < players; ++p) account.playerIds.push_back("P" + std::to_string(p));
  auto parsed = parseMatchRestore(encode(account));
  // The reason is read only when the check fails, and then the variant does hold the string.
  EXPECT_TRUE(std::holds_alternative<MatchRestore>(parsed)) << std::get<std::string>(parsed);
  MatchState s = restoreStart(players, seats, rules);
  if (auto* m = std::get_if<MatchRestore>(&parsed)) {
    EXPECT_EQ(restoreInto(*m, s), std::nullopt);
  }
  return s;
}

// `seats` is the arrangement of the original, `turned` that of the device coming back; the rest is
// the same for both.
struct RestoreTable {
  const char* what;
  int players;
  RuleSet rules;
  std::array<int, kSeats> seats, turned;
};

TEST(MatchRestore, EveryPointOfWholeMatchesPlaysOnAlikeOnATurnedBoard) {
  const RestoreTable tables[] = {
      {"two, classic", 2, kClassic, {0, 2, 1, 3}, {2, 0, 1, 3}},
      {"four, master (joints)", 4, kMaster, {0, 1, 2, 3}, {2, 3, 0, 1}},
      {"three, quick", 3, kQuick, {0, 1, 2, 3}, {1, 2, 3, 0}},
  };
  for (const RestoreTable& t : tables) {
    SCOPED_TRACE(t.what);
    MatchState original = restoreStart(t.players, t.seats, t.rules);
    // Two generators with one seed give both tables the same throws and choices.
    std::mt19937_64 rng(5), twin(5);
    int points = 0;
    for (; points < 3000 && original.activeCount() > 1; ++points) {
      // A new copy is made at each step, so every point of the match is tested by itself and no
      // earlier restore can carry over.
      MatchState restored = restoredCopy(original, t.players, t.turned, t.rules);
      // The hash must not depend on how the board is turned, or devices with different seats could
      // not compare their states.
      ASSERT_EQ(restored.hash(), original.hash()) << "at step " << points;
      ASSERT_EQ(encode(captureRestore(restored)), encode(captureRestore(original)));
      restoreStep(original, rng);
      restoreStep(restored, twin);
      ASSERT_EQ(restored.hash(), original.hash()) << "after step " << points;
      // Brings both generators to the same point before the next step.
      twin = rng;
    }
    // Guards against a match that ends at once and would prove almost nothing.
    EXPECT_GT(points, 100);
  }
}

TEST(MatchRestore, TheExtrasSurviveTheTextForm) {
  MatchRestore m = captureRestore(restoreStart(2, {0, 2, 1, 3}, kClassic));
  m.playerIds = {"0123456789ABCDEF", "_BOT0"};
  // The first hash needs more than 32 bits and begins with a zero digit, the second is very short;
  // both must keep their exact value.
  m.turnHashes = {0x0123456789abcdefull, 42};
  m.throws = {6, 1, 3};
  m.away = {false, true};
  auto parsed = parseMatchRestore(encode(m));
  ASSERT_TRUE(std::holds_alternative<MatchRestore>(parsed));
  const auto& back = std::get<MatchRestore>(parsed);
  EXPECT_EQ(back.turnHashes, m.turnHashes);
  EXPECT_EQ(back.throws, m.throws);
  EXPECT_EQ(back.away, m.away);
  EXPECT_EQ(back.playerIds, m.playerIds);
}

TEST(MatchRestore, TextsThatMakeNoMatchAreRefusedWithAReason) {
  MatchRestore base = captureRestore(restoreStart(2, {0, 2, 1, 3}, kClassic));
  base.playerIds = {"AAAA", "BBBB"};
  const std::string good = encode(base);
  // The untouched text has to parse first, otherwise the refusals below could come from a fault
  // they all share.
  ASSERT_TRUE(std::holds_alternative<MatchRestore>(parseMatchRestore(good)));
  // Replaces one field's value and keeps the rest. The 2 skips the ';' and the '=': for "phase"
  // the value starts 5 + 2 characters after the match.
  auto with = [&](const std::string& key, const std::string& value) {
    const size_t at = good.find(";" + key + "=") + key.size() + 2;
    return good.substr(0, at) + value + good.substr(good.find(';', at));
  };
  // One thing is wrong in each text. For the pawn past home only the first entry is swapped, and
  // the part from the first comma to the closing ';' is kept, so the list still has its full
  // length and the position itself must cause the refusal.
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"another version", with("v", "2")},
      {"five players", with("players", "5")},
      {"current player out of range", with("current", "2")},
      {"a move under way", with("phase", "2")},
      {"a flag list too short", with("active", "1")},
      {"a leading zero", with("sixes", "01")},
      {"a pawn past home",
       with("pawns", "99:0:0:0" + good.substr(good.find(",", good.find("pawns=")),
                                              good.find(";", good.find("pawns=")) -
                                                  good.find(",", good.find("pawns="))))},
      {"a field twice", good + ";v=1"},
      {"one id for two players", with("ids", "AAAA")},
      {"an id with a separator", with("ids", "AA:A,BBBB")},
      {"a bad turn hash", with("hashes", "xyz")},
  };
  for (const auto& [what, text] : bad) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(std::holds_alternative<std::string>(parseMatchRestore(text)));
  }
  // Well formed, but two pawns first on one square: no board.
  MatchRestore m = captureRestore(restoreStart(2, {0, 2, 1, 3}, kClassic));
  // Both pawns get the same square and the same rank, which leaves their order there open.
  m.pawns[0][0].route = m.pawns[0][1].route = 3;
  MatchState s = restoreStart(2, {0, 2, 1, 3}, kClassic);
  // A refused restore must leave the match as it was, which the unchanged hash shows.
  const std::uint64_t before = s.hash();
  EXPECT_EQ(restoreInto(m, s), "the pawns make no board");
  EXPECT_EQ(s.hash(), before);
  // With different ranks the order on the square is settled, and the same two pawns are accepted.
  m.pawns[0][1].rank = 1;
  EXPECT_EQ(restoreInto(m, s), std::nullopt);
}

}  // namespace
