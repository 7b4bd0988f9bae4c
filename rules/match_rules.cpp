/*
 * Scores moves for bots, turns a thrown value into what the turn may do, and works out the next
 * player and the prizes. decideMove gathers the pawns the board lets move; chooseBotPawn takes
 * such a list and ranks it with moveScore. The count of sixes goes in as an argument and comes
 * back in the decision, so the caller has to carry it from one throw to the next.
 */
#include "rules/match_rules.h"

namespace zx::rules {

int moveScore(const LudoBoard& board, PawnCode p, int steps) {
  const PawnState& me = board.pawn(p);
  const int seat = seatOf(p);
  if (!me.isOnBoard) return steps == 6 ? 300 : 0;
  if (board.rules().quick && board.canEnterHome(seat)) return 500;
  const int walk = board.effectiveSteps(p, steps);
  const int dest = me.currentPosition + walk;
  if (dest == kHomeIndex) return 1000;
  if (dest > kHomeIndex) return 0;  // never asked for a refused move; keeps the index in range
  const int from = board.squareOf(seat, me.currentPosition);
  const int to = board.squareOf(seat, dest);
  if (!board.isProtectedPlace(from) && board.isProtectedPlace(to)) return 400;
  const SquareState& target = board.square(to);
  bool own = false, other = false;
  for (int i = 0; i < target.count; ++i) (seatOf(target.pawns[i]) == seat ? own : other) = true;
  // The own-pawn test comes first, so a square holding pawns of both kinds rates 700, not 500.
  if (own) return 700;
  if (other) return 500;
  return board.isProtectedPlace(from) ? -100 : 0;
}

PawnCode chooseBotPawn(const LudoBoard& board, std::span<const PawnCode> movable, int steps) {
  PawnCode best = kNoPawn;
  int bestScore = 0;
  for (PawnCode p : movable) {
    const int score = moveScore(board, p, steps);
    // The kNoPawn test lets the first pawn in at any score. Without it, a lone pawn rated -100
    // would lose to the initial 0 and no pawn would be chosen.
    if (best == kNoPawn || score > bestScore) {
      best = p;
      bestScore = score;
    }
  }
  return best;
}

MoveDecision decideMove(const LudoBoard& board, int seat, int steps, int sixStepsCount) {
  MoveDecision d;
  if (steps == 6) {
    d.nextShotPossible = true;
    d.sixStepsCount = sixStepsCount + 1;
    // With a count of 2 coming in, this six makes 3 and returns early: movable stays empty and
    // kind stays EndTurn. A throw other than six leaves the count at its default 0.
    if (d.sixStepsCount >= 3) {
      d.nextShotPossible = false;
      d.thirdSix = true;
      return d;
    }
  }
  for (int i = 0; i < kPawnsPerSeat; ++i)
    if (board.canMove(pawnCode(seat, i), steps)) d.movable.push_back(pawnCode(seat, i));
  if (d.movable.size() == 1) {
    d.kind = MoveDecision::Kind::AutoMove;
    d.autoPawn = d.movable[0];
  } else if (d.movable.size() == 2 && board.inJoint(d.movable[1])) {
    d.kind = MoveDecision::Kind::AutoMove;
    d.autoPawn = board.pawn(d.movable[1]).mainInJoint ? d.movable[0] : d.movable[1];
  } else if (!d.movable.empty()) {
    d.kind = MoveDecision::Kind::Choose;
  }
  return d;
}

int nextActivePlayer(int current, std::span<const bool> active) {
  const int n = static_cast<int>(active.size());
  for (int k = 1; k <= n; ++k) {
    // With 4 players and current 3, k = 1 gives index 0. Adding n before the second remainder
    // keeps the index from going negative when current is.
    const int i = ((current + k) % n + n) % n;
    if (active[i] && i != current) return i;
  }
  return current;
}

Prizes prizesFor(int players, int64_t stake) {
  // The prizes add up to the stakes of all players: at stake 500, four players give 1500 + 500 =
  // 2000.
  switch (players) {
    case 2:
      return {2 * stake, 0};
    case 3:
      return {2 * stake, stake};
    case 4:
      return {3 * stake, stake};
    default:
      return {0, 0};
  }
}

}  // namespace zx::rules
