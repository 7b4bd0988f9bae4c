#pragma once
// Everything that decides the later moves of a match, as one plain value: the board, whose turn
// it is and how far it has come, the bots' place in their script, who has left or finished.
// Every device of a room runs the same transitions on it in the same order (lockstep); a test
// or a referee can step a whole match with nothing but these functions.
//
// A turn goes Throw -> (Move -> Moving ->)* End; a throw, a capture or a pawn come home gives
// another Throw. The screen animates between the transitions; a runner without a screen calls
// apply() and playBotTurn() (or playBotThrow()), which chain them at once.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/bot_script.h"
#include "rules/ludo_board.h"
#include "rules/match_commands.h"
#include "rules/match_rules.h"
#include "rules/refusal.h"

namespace zx::rules {

enum class TurnPhase : uint8_t {
  Throw,   // the current player may throw
  Move,    // thrown: `lastThrow` moves one of the movable pawns
  Moving,  // a move has begun and not yet arrived
  End,     // only the end of the turn remains
};

struct MatchSetup {
  int players = 2;
  RuleSet rules;
  // The board seat of each player index. Devices turn the board so that their own player sits
  // at seat 0; the hash names seats by player, so turned boards compare equal.
  std::array<int, kSeats> seatOfPlayer{0, 1, 2, 3};
  std::vector<bool> bots;  // by player index
  BotScript botScript;
  int firstPlayer = 0;
};

// What an arrival led to, beyond the board's own account of it.
struct MoveOutcome {
  Arrival arrival;
  bool extraThrow = false;   // a six, a capture or a pawn come home
  bool finishedNow = false;  // the mover's last required pawn came home
};

struct MatchState {
  LudoBoard board = LudoBoard(RuleSet{});
  int players = 0;
  std::array<int, kSeats> seatOfPlayer{0, 1, 2, 3};
  std::array<int, kSeats> playerOfSeat{-1, -1, -1, -1};
  std::vector<bool> isBot, active, finished, departing;  // by player index
  std::vector<int> finishingOrder;                       // player indices, first place first
  int currentPlayer = 0;
  TurnPhase phase = TurnPhase::Throw;
  int lastThrow = 0;    // the value the current player may still move with; 0 when none
  int sixesInARow = 0;  // in the current turn
  bool extraThrow = false;
  MoveDecision decision;  // of the last throw
  int botCounter = 0;     // bot actions so far: the bots' place in their script
  BotScript botScript;
  PawnCode moving = kNoPawn;

  void start(const MatchSetup& setup);

  int seatOf(int player) const { return seatOfPlayer[player]; }
  PawnCode pawnOf(int player, int index) const { return pawnCode(seatOfPlayer[player], index); }
  bool inRange(int player) const { return player >= 0 && player < players; }
  int activeCount() const;
  int pawnsNeeded() const { return board.rules().quick ? 1 : kPawnsPerSeat; }
  // A fingerprint of the board, the current player and the bots' counter, equal on every
  // device that has reached the same point of the match.
  uint64_t hash() const;

  // --- transitions, in the order of a turn
  void beginTurn();
  // The current player's throw; also counts sixes (the third in a row is not played).
  const MoveDecision& throwDie(int value);
  void beginMove(PawnCode pawn);
  MoveOutcome completeMove();
  // The turn passes to the next active player after the current one.
  void endTurn();
  void recordFinish(int player);
  // A player who left: their pawns go back to the yard and they get no more turns. Gives the
  // pawns sent back.
  std::vector<PawnCode> removePlayer(int player);

  // --- bots: the pause before their next action and the value of their next throw
  float nextBotDelay() const { return botScript.delayAt(botCounter); }
  int botThrowValue() const { return botScript.dieAt(botCounter); }

  // --- runners without a screen
  // Checks and applies a command of `sender` whole; why not when it is refused.
  std::optional<Refusal> apply(const TurnCommand& command, int sender);
  // Plays the current bot's turn from the script up to its end, turn end included.
  void playBotTurn();
  // One throw of the current bot (its pause, the throw of `value` and the move it makes): true
  // when the bot throws again, false when its turn has ended (the turn end included). Where the
  // server deals the bots' throws, a runner plays each one as it comes.
  bool playBotThrow(int value);
};

// Whether `sender` (a player index) may give `command` now. Used by the sending device before
// it raises and by every receiver before it applies; why not when it may not.
std::optional<Refusal> check(const MatchState& state, const TurnCommand& command, int sender);

}  // namespace zx::rules
