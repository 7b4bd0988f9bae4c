#pragma once
// Where things stand on the pass-and-play board, in board units (origin at the board's centre,
// y up). A 15 x 15 grid of squares: four yards in the corners, the 52-square track round the
// cross, a five-square home stretch per colour and the four final home squares in the middle.
// Play goes clockwise: red (bottom left), blue (top left), green (top right), yellow (bottom
// right).

#include <array>
#include <string>

#include "game/offline/offline_rules.h"
#include "platform/engine.h"

namespace zx::scenes::offline_board {

using offline::Turn;

// Six squares of 20.8 units take one second at 125 units per second.
inline constexpr float kCell = 20.8f;
inline constexpr int kGrid = 15;
inline constexpr int kTrackSquares = 52;
inline constexpr int kStretchSquares = 5;
// Entry square plus 50 track squares, the five of the stretch and the final home square.
inline constexpr int kPathLength = 51 + kStretchSquares + 1;
// The board is drawn 1040 reference pixels wide on the 1080 x 1920 canvas.
inline constexpr float kBoardScale = 1040.f / (kGrid * kCell);

struct Cell {
  float col, row;  // row 0 is the top row
};
Vec2 centreOf(Cell cell);

// The track in the direction of play, starting on red's entry square.
const std::array<Cell, kTrackSquares>& trackCells();
int entryIndex(Turn colour);  // of the colour's entry square in trackCells()
bool isStar(int trackIndex);  // entry squares and the squares eight past them are safe
std::string trackSquareName(int trackIndex);  // "Star" or "Track 07"
// The colour's home stretch, then its final home square.
std::array<Cell, kStretchSquares + 1> stretchCells(Turn colour);
std::string stretchSquareName(Turn colour,
                              int index);  // "Red Safe House 1" ... "Red Safe House Home"
// The track index of path entry `entry` (< 51) of a colour.
int trackIndexOfEntry(Turn colour, int entry);

Cell yardCentre(Turn colour);
std::array<Cell, 4> yardSpots(Turn colour);
Cell diceAnchor(Turn colour);  // beside the colour's yard, off the grid

// "Red", "Green", ... for object names.
std::string colourWord(Turn colour);

}  // namespace zx::scenes::offline_board
