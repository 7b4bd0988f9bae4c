/*
 * Decides who plays next, what a roll does to a pawn and when the game ends, from its arguments
 * alone and with no stored state. isInPlay settles which colours take part for a player count;
 * turn order, capture order and the finished counts build on it. planMove turns one press into a
 * plan that the caller carries out. applyFinishing picks the routine for the player count and
 * answers with the colour to play, the overlays and whether the game is over.
 */
#include "game/offline/offline_rules.h"

namespace zx::offline {

namespace {

constexpr std::array<std::string_view, 5> kTurnValues = {"RED", "GREEN", "BLUE", "YELLOW", "NONE"};
constexpr std::array<std::string_view, 4> kNumerals = {"I", "II", "III", "IV"};
constexpr std::array<std::string_view, 4> kWonLines = {"Red Player WON", "Green Player WON",
                                                       "Blue Player WON", "Yellow Player WON"};

// A set flag of a colour that is not in play is ignored, so with three players green cannot count.
int finishedCount(const std::array<bool, 4>& finished, int players) {
  int n = 0;
  for (Turn c : kAllColours) n += isInPlay(c, players) && finished[colourIndex(c)];
  return n;
}

// The result follows the order of kAllColours, not the order in which the colours finished.
std::vector<Turn> finishedColours(const std::array<bool, 4>& finished, int players) {
  std::vector<Turn> out;
  for (Turn c : kAllColours)
    if (isInPlay(c, players) && finished[colourIndex(c)]) out.push_back(c);
  return out;
}

// The order of the two colours does not matter. Four colours form six pairs; five are tested and
// the last return stands for red and green.
std::string_view pairLine(Turn a, Turn b) {
  auto has = [&](Turn x, Turn y) { return (a == x && b == y) || (a == y && b == x); };
  if (has(Turn::Red, Turn::Blue)) return "RED & BLUE - ALREADY WON";
  if (has(Turn::Green, Turn::Blue)) return "GREEN & BLUE - ALREADY WON";
  if (has(Turn::Green, Turn::Yellow)) return "GREEN & YELLOW - ALREADY WON";
  if (has(Turn::Yellow, Turn::Red)) return "YELLOW & RED - ALREADY WON";
  if (has(Turn::Blue, Turn::Yellow)) return "BLUE & YELLOW - ALREADY WON";
  return "RED & GREEN - ALREADY WON";
}

FinishOutcome gameOver(const std::array<bool, 4>& finished, int players, std::string_view log) {
  return {Turn::None, finishedColours(finished, players), true, log};
}

// A finished colour is passed over only when its own turn comes up. While the turn belongs to an
// unfinished colour the outcome leaves it there, with no overlays, even if others are done.
FinishOutcome finishFour(Turn turn, const std::array<bool, 4>& finished) {
  const int n = finishedCount(finished, 4);
  const bool turnFinished = finished[colourIndex(turn)];
  if (n >= 3) return gameOver(finished, 4, "GAME ENDED");
  if (n == 1 && turnFinished)
    return {nextTurn(turn, 4), {turn}, false, kWonLines[colourIndex(turn)]};
  if (n == 2 && turnFinished) {
    auto both = finishedColours(finished, 4);
    // Finished colours are skipped: with red and blue done on red's turn, the next is blue, then
    // green, which plays. Two colours are still unfinished here, so the loop ends.
    Turn next = nextTurn(turn, 4);
    while (finished[colourIndex(next)]) next = nextTurn(next, 4);
    return {next, both, false, pairLine(both[0], both[1])};
  }
  return {turn, {}, false, {}};
}

FinishOutcome finishThree(Turn turn, const std::array<bool, 4>& finished) {
  const int n = finishedCount(finished, 3);
  if (n >= 2) return gameOver(finished, 3, "GAME ENDED");
  // With a single finished colour the next one must be unfinished, so one step is enough.
  if (n == 1 && finished[colourIndex(turn)])
    return {nextTurn(turn, 3), {turn}, false, kWonLines[colourIndex(turn)]};
  return {turn, {}, false, {}};
}

// The first finished colour ends a two-player game. Red is tested first and would be the one
// reported if both flags were set.
FinishOutcome finishTwo(Turn turn, const std::array<bool, 4>& finished) {
  for (Turn c : {Turn::Red, Turn::Green})
    if (finished[colourIndex(c)]) return {Turn::None, {c}, true, kWonLines[colourIndex(c)]};
  return {turn, {}, false, {}};
}

}  // namespace

std::string_view turnValue(Turn turn) { return kTurnValues[static_cast<size_t>(turn)]; }

std::string pawnLabel(int pawn) {
  std::string label(turnValue(colourOfPawn(pawn)));
  label += " PLAYER ";
  label += kNumerals[numeralOfPawn(pawn)];
  return label;
}

// Compares against all sixteen generated labels, so the match is exact, including case and spaces.
int pawnOfLabel(std::string_view label) {
  for (int p = 0; p < kPawns; ++p)
    if (pawnLabel(p) == label) return p;
  return -1;
}

// Two players use red and green, three use red, blue and yellow. A count outside 2 to 4 puts no
// colour in play.
bool isInPlay(Turn colour, int players) {
  switch (colour) {
    case Turn::Red:
      return players >= 2 && players <= 4;
    case Turn::Green:
      return players == 2 || players == 4;
    case Turn::Blue:
    case Turn::Yellow:
      return players == 3 || players == 4;
    case Turn::None:
      return false;
  }
  return false;
}

Turn firstTurn(int players) { return players == 3 ? Turn::Yellow : Turn::Red; }

// Four players go red, blue, green, yellow, which differs from the enum order. The first check
// also rejects bad counts, so the default branch below means four players.
Turn nextTurn(Turn colour, int players) {
  if (!isInPlay(colour, players)) return colour;
  switch (players) {
    case 2:
      return colour == Turn::Red ? Turn::Green : Turn::Red;
    case 3:
      return colour == Turn::Red ? Turn::Blue : colour == Turn::Blue ? Turn::Yellow : Turn::Red;
    default:
      switch (colour) {
        case Turn::Red:
          return Turn::Blue;
        case Turn::Blue:
          return Turn::Green;
        case Turn::Green:
          return Turn::Yellow;
        default:
          return Turn::Red;
      }
  }
}

// Home needs a roll that does not overshoot: on a path of 20 with 17 steps done, 1 to 3 can move
// and 4 cannot. Pawns in the yard or already home fail the first two tests.
bool isMovable(int steps, int pathLength, int roll) {
  return steps > 0 && steps < pathLength && pathLength - steps >= roll;
}

bool mayLeaveYard(int steps, int roll) { return steps == 0 && roll == 6; }

// A plan of kind None is returned for a roll outside 1 to 6, a yard pawn without a six, a pawn
// already home and a roll past the end.
MovePlan planMove(Turn colour, int steps, int roll, int pathLength, int players) {
  MovePlan plan;
  if (roll < 1 || roll > 6) return plan;
  if (steps == 0) {
    if (roll != 6) return plan;
    return {MoveKind::LeaveYard, 1, 0, 0, colour, true};
  }
  if (steps >= pathLength) return plan;
  const int left = pathLength - steps;
  // Step s stands on entry s-1, so the next entry has index s. From 10 steps a roll of 3 travels
  // entries 10 to 12 and ends at 13 steps.
  const int first = steps, last = steps + roll - 1;
  if (roll < left) {
    // A six keeps the turn with the same colour.
    Turn next = roll == 6 ? colour : nextTurn(colour, players);
    return {MoveKind::Ordinary, steps + roll, first, last, next, true};
  }
  // An exact roll home also keeps the turn, but does not make the pawn the last mover.
  if (roll == left) return {MoveKind::Home, pathLength, first, last, colour, false};
  return plan;
}

std::vector<Turn> captureOrder(Turn mover, int players) {
  std::vector<Turn> out;
  if (!isInPlay(mover, players)) return out;
  if (players == 3) {
    // Three players examine in their own order: yellow before blue for red.
    switch (mover) {
      case Turn::Red:
        return {Turn::Yellow, Turn::Blue};
      case Turn::Blue:
        return {Turn::Red, Turn::Yellow};
      // Green is not in play with three players, so this is yellow.
      default:
        return {Turn::Red, Turn::Blue};
    }
  }
  for (Turn c : kAllColours)
    if (c != mover && isInPlay(c, players)) out.push_back(c);
  return out;
}

// Squares are compared by name. Two different squares both named Star would look equal, so that
// name is excluded.
bool isCapture(std::string_view victimSquare, std::string_view moverSquare) {
  return victimSquare == moverSquare && victimSquare != kSafeSquare && moverSquare != kSafeSquare;
}

FinishOutcome applyFinishing(Turn turn, const std::array<bool, 4>& finished, int players) {
  // None has index 4, past the end of the four flags, so it must not reach the routines below.
  if (turn == Turn::None) return {turn, {}, false, {}};  // already over: nothing left to decide
  switch (players) {
    case 2:
      return finishTwo(turn, finished);
    case 3:
      return finishThree(turn, finished);
    case 4:
      return finishFour(turn, finished);
    default:
      return {turn, {}, false, {}};
  }
}

}  // namespace zx::offline
