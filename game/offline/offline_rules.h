#pragma once
// Rules of the pass-and-play board as plain functions: colours in play, turn order, which pawns a
// roll may move, what a move does, who is captured and how finished colours are skipped. The
// board controller (GameScript) calls them; they know nothing of scene objects.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zx::offline {

// Turn values. The order of the colours is the order of the per-pawn families (red, green, blue,
// yellow), so a pawn index is colour * 4 + numeral.
enum class Turn : uint8_t { Red, Green, Blue, Yellow, None };

inline constexpr int kColours = 4;
inline constexpr int kPawnsPerColour = 4;
inline constexpr int kPawns = kColours * kPawnsPerColour;
inline constexpr std::array<Turn, 4> kAllColours = {Turn::Red, Turn::Green, Turn::Blue,
                                                    Turn::Yellow};

// "RED", "GREEN", "BLUE", "YELLOW", "NONE".
std::string_view turnValue(Turn turn);
constexpr int colourIndex(Turn colour) { return static_cast<int>(colour); }
constexpr int pawnIndex(Turn colour, int numeral) {
  return colourIndex(colour) * kPawnsPerColour + numeral;
}
constexpr Turn colourOfPawn(int pawn) { return static_cast<Turn>(pawn / kPawnsPerColour); }
constexpr int numeralOfPawn(int pawn) { return pawn % kPawnsPerColour; }
// "RED PLAYER I" ... "YELLOW PLAYER IV".
std::string pawnLabel(int pawn);
// The pawn a label names, or -1.
int pawnOfLabel(std::string_view label);

// --- Players and turn order ----------------------------------------------------------------
bool isInPlay(Turn colour, int players);
Turn firstTurn(int players);
// The colour after `colour` when the turn passes; a colour not in play keeps its value.
Turn nextTurn(Turn colour, int players);

// --- Moves ---------------------------------------------------------------------------------
// Steps: 0 in the yard, s in 1..L-1 on path entry s-1, L home.
bool isMovable(int steps, int pathLength, int roll);
bool mayLeaveYard(int steps, int roll);
inline bool mayChoose(int steps, int pathLength, int roll) {
  return isMovable(steps, pathLength, roll) || mayLeaveYard(steps, roll);
}

enum class MoveKind { LeaveYard, Ordinary, Home, None };
struct MovePlan {
  MoveKind kind = MoveKind::None;
  int newSteps = 0;
  // Path entries to travel through, in order; a single entry is a straight move.
  int firstEntry = 0, lastEntry = -1;
  Turn nextTurn = Turn::None;
  bool setsLastMover = false;  // the pawn becomes currentPlayerName
};
// What pressing a pawn of `colour` with `steps` does on roll `roll`; kind None when it may not
// move.
MovePlan planMove(Turn colour, int steps, int roll, int pathLength, int players);

// --- Captures ------------------------------------------------------------------------------
inline constexpr std::string_view kSafeSquare = "Star";
// The opponent colours examined for a mover of `mover`, in the order they are examined.
std::vector<Turn> captureOrder(Turn mover, int players);
bool isCapture(std::string_view victimSquare, std::string_view moverSquare);

// --- Finishing -----------------------------------------------------------------------------
struct FinishOutcome {
  Turn turn = Turn::None;
  std::vector<Turn> overlays;  // finish overlays to show (each plays the win sound when new)
  bool gameOver = false;       // the game-over routine starts
  std::string_view log;        // the diagnostic line, empty when no rule applied
};
// The finishing rules at a turn start: `finished[c]` tells whether colour c has all pawns home.
FinishOutcome applyFinishing(Turn turn, const std::array<bool, 4>& finished, int players);

}  // namespace zx::offline
