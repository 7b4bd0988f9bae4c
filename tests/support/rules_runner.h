#pragma once
// Plays a match with nothing but the rules: bots from their script, humans through `human`.
// Every command goes through MatchState::apply, so a refusal fails the calling test.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rules/match_state.h"

namespace zx::testing {

struct HumanPlayer {
  std::function<int()> nextThrow;  // 0: no more throws, the match stops here
  std::function<rules::PawnCode(const rules::MoveDecision&)> choose;
};

// The hash at every turn start, until at most one player is left (or the throws run out).
inline std::vector<uint64_t> playByRules(rules::MatchState& s, const HumanPlayer& human,
                                         int maxTurns = 5000) {
  using namespace rules;
  std::vector<uint64_t> hashes;
  for (int turn = 0; turn < maxTurns && s.activeCount() > 1; ++turn) {
    hashes.push_back(s.hash());
    const int p = s.currentPlayer;
    if (s.isBot[p]) {
      s.playBotTurn();
      continue;
    }
    while (s.phase == TurnPhase::Throw) {
      const int value = human.nextThrow();
      if (value == 0) return hashes;
      EXPECT_FALSE(s.apply(DiceRoll{value, p}, p));
      if (s.phase != TurnPhase::Move) break;
      const PawnCode pawn = human.choose(s.decision);
      EXPECT_FALSE(s.apply(PawnMove{indexOf(pawn), p, s.lastThrow}, p));
    }
    EXPECT_FALSE(s.apply(NextPlayerTurn{p}, p));
  }
  return hashes;
}

}  // namespace zx::testing
