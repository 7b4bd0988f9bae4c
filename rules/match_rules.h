#pragma once
// The rules around single moves: the bot's rating, the decision after a throw, the order of
// turns and the prizes. Pure functions over plain values.

#include <cstdint>
#include <span>
#include <vector>

#include "rules/ludo_board.h"

namespace zx::rules {

// The bot's rating of moving pawn p by a roll of `steps` (asked only for allowed moves).
int moveScore(const LudoBoard& board, PawnCode p, int steps);
// The first pawn with the highest rating; later pawns win only with a strictly higher one.
PawnCode chooseBotPawn(const LudoBoard& board, std::span<const PawnCode> movable, int steps);

// What a shown die value leads to for the current seat.
struct MoveDecision {
  enum class Kind { EndTurn, AutoMove, Choose };
  Kind kind = Kind::EndTurn;
  bool thirdSix = false;          // the turn ends without playing the value
  bool nextShotPossible = false;  // a six: throw again after the move
  int sixStepsCount = 0;          // updated count of sixes in a row
  std::vector<PawnCode> movable;  // in seat order (highlighted for a human)
  PawnCode autoPawn = kNoPawn;    // the pawn that moves by itself (a joint's non-main pawn)
};
MoveDecision decideMove(const LudoBoard& board, int seat, int steps, int sixStepsCount);

// The next player after `current` whose seat is still in play; `current` when there is none.
int nextActivePlayer(int current, std::span<const bool> active);

struct Prizes {
  int64_t first = 0, second = 0;
};
Prizes prizesFor(int players, int64_t stake);

}  // namespace zx::rules
