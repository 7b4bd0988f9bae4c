#pragma once
// An honest table for tests of the referee: a mirror of the match state that gives, step by
// step, the turn command the current human's device would raise (a seeded throw, the first
// movable pawn, the turn's end) and plays bots itself, as every device does: from the script,
// or, where the server deals, each throw as the server sent it.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "rules/match_commands.h"
#include "rules/match_state.h"

namespace zx::testing {

struct HonestStep {
  int player = 0;  // the sender's player index
  rules::TurnCommand command;
  std::uint8_t code = 0;
  rules::Content content;
  // Nothing to raise: a bot's throw is due, which the server deals; hand it to dealt().
  bool botThrow = false;
};

class HonestMatch {
 public:
  // With `serverDeals` a throw is asked for (ThrowRequest) and takes the value the server
  // dealt (dealt()), and so does a bot's; otherwise the device throws a seeded value itself and
  // the bots play from the script.
  HonestMatch(rules::MatchState state, rules::PlayerIds players, std::uint64_t seed,
              bool serverDeals = false)
      : state_(std::move(state)), players_(std::move(players)), rng_(seed), deals_(serverDeals) {}

  // The value the server dealt for the asked throw, or for the bot's throw that was due.
  bool dealt(int value) {
    const int cur = state_.currentPlayer;
    if (!state_.isBot[cur]) return !state_.apply(rules::DiceRoll{value, cur}, cur);
    if (rules::check(state_, rules::DiceRoll{value, cur}, cur)) return false;
    state_.playBotThrow(value);
    return true;
  }

  // The next command of the human whose turn it is, already applied here; nullopt once the
  // match is over (at most one player left to play, or only bots).
  std::optional<HonestStep> next() {
    using rules::TurnPhase;
    if (!humanPlays()) return std::nullopt;
    if (deals_ && state_.activeCount() > 1 && state_.isBot[state_.currentPlayer] &&
        state_.phase == TurnPhase::Throw)
      return HonestStep{
          state_.currentPlayer, rules::DiceRoll{0, state_.currentPlayer}, 0, {}, true};
    for (int turns = 0; state_.activeCount() > 1 && state_.isBot[state_.currentPlayer] &&
                        state_.phase == TurnPhase::Throw;
         ++turns) {
      if (turns > 10000) return std::nullopt;  // bots that can never finish
      state_.playBotTurn();
    }
    if (state_.activeCount() <= 1 || !humanPlays()) return std::nullopt;
    const int cur = state_.currentPlayer;
    rules::TurnCommand c = rules::NextPlayerTurn{cur};
    if (state_.phase == TurnPhase::Throw && deals_) {
      return HonestStep{cur, rules::DiceRoll{0, cur}, rules::code(rules::EventCode::ThrowRequest),
                        std::int32_t{cur}};
    } else if (state_.phase == TurnPhase::Throw) {
      c = rules::DiceRoll{std::uniform_int_distribution<int>(1, 6)(rng_), cur};
    } else if (state_.phase == TurnPhase::Move) {
      const auto& d = state_.decision;
      const rules::PawnCode p = d.autoPawn != rules::kNoPawn ? d.autoPawn : d.movable.front();
      c = rules::PawnMove{rules::indexOf(p), cur, state_.lastThrow};
    }
    if (auto why = state_.apply(c, cur)) return std::nullopt;  // never: the mirror is honest
    return HonestStep{cur, c, rules::code(rules::codeOf(c)), rules::encode(c, players_)};
  }

  const rules::MatchState& state() const { return state_; }
  const rules::PlayerIds& players() const { return players_; }

 private:
  bool humanPlays() const {
    for (int p = 0; p < state_.players; ++p)
      if (state_.active[p] && !state_.isBot[p]) return true;
    return false;
  }

  rules::MatchState state_;
  rules::PlayerIds players_;
  std::mt19937_64 rng_;
  bool deals_ = false;
};

}  // namespace zx::testing
