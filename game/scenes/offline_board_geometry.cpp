/*
 * Turns colours and step counts into cells of a 15 x 15 grid, and cells into board units. The
 * track is one ring of 52 cells: entryIndex() gives a colour's offset into it, and
 * trackIndexOfEntry() adds the progress along the path and wraps round. After 51 such entries a
 * path leaves the ring for the colour's own stretchCells(). In the switches on a colour, the
 * default branch stands for yellow.
 */
#include "game/scenes/offline_board_geometry.h"

#include <cstdio>

namespace zx::scenes::offline_board {

namespace {

// The order of the loops is the order of play, and entryIndex() and isStar() depend on it. The
// runs fill the array exactly (5 + 6 + 1 + 6 + 6 + 1 + 6 + 6 + 1 + 6 + 6 + 1 + 1 = 52), so a
// longer run must be balanced by a shorter one.
std::array<Cell, kTrackSquares> buildTrack() {
  std::array<Cell, kTrackSquares> t{};
  int i = 0;
  auto add = [&](float c, float r) { t[static_cast<size_t>(i++)] = {c, r}; };
  for (int r = 13; r >= 9; --r) add(6, r);  // up the bottom arm from red's entry
  for (int c = 5; c >= 0; --c) add(c, 8);   // out along the left arm
  add(0, 7);
  for (int c = 0; c <= 5; ++c) add(c, 6);  // back in; blue's entry is (1, 6)
  for (int r = 5; r >= 0; --r) add(6, r);  // up the top arm
  add(7, 0);
  for (int r = 0; r <= 5; ++r) add(8, r);   // down; green's entry is (8, 1)
  for (int c = 9; c <= 14; ++c) add(c, 6);  // out along the right arm
  add(14, 7);
  for (int c = 14; c >= 9; --c) add(c, 8);  // back in; yellow's entry is (13, 8)
  for (int r = 9; r <= 14; ++r) add(8, r);  // down the bottom arm
  add(7, 14);
  add(6, 14);
  return t;
}

}  // namespace

// Rows grow downwards while y grows upwards, hence the reversed subtraction: cell (0, 0) gives
// (-145.6, 145.6) and (7, 7) the origin.
Vec2 centreOf(Cell cell) { return {(cell.col - 7) * kCell, (7 - cell.row) * kCell}; }

const std::array<Cell, kTrackSquares>& trackCells() {
  static const auto track = buildTrack();
  return track;
}

int entryIndex(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return 0;
    case Turn::Blue:
      return 13;
    case Turn::Green:
      return 26;
    default:
      return 39;
  }
}

bool isStar(int trackIndex) { return trackIndex % 13 == 0 || trackIndex % 13 == 8; }

// The star squares all share one name, so only the other squares can be told apart by name.
std::string trackSquareName(int trackIndex) {
  if (isStar(trackIndex)) return std::string(offline::kSafeSquare);
  char name[16];
  std::snprintf(name, sizeof name, "Track %02d", trackIndex);
  return name;
}

std::array<Cell, kStretchSquares + 1> stretchCells(Turn colour) {
  std::array<Cell, kStretchSquares + 1> s{};
  for (int k = 0; k <= kStretchSquares; ++k) {
    const float far = static_cast<float>(k + 1);  // 1..5 the stretch, 6 the final square
    switch (colour) {
      case Turn::Red:
        s[k] = {7, 14 - far};
        break;
      case Turn::Blue:
        s[k] = {far, 7};
        break;
      case Turn::Green:
        s[k] = {7, far};
        break;
      default:
        s[k] = {14 - far, 7};
        break;
    }
  }
  return s;
}

std::string stretchSquareName(Turn colour, int index) {
  const std::string base = colourWord(colour) + " Safe House ";
  return index < kStretchSquares ? base + std::to_string(index + 1) : base + "Home";
}

// Yellow's entry 20 is (39 + 20) % 52 = 7. Red's entry 50 is (7, 14), right below its stretch, so
// the square just behind a colour's entry square is not on its path.
int trackIndexOfEntry(Turn colour, int entry) {
  return (entryIndex(colour) + entry) % kTrackSquares;
}

Cell yardCentre(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return {2.5f, 11.5f};
    case Turn::Blue:
      return {2.5f, 2.5f};
    case Turn::Green:
      return {11.5f, 2.5f};
    default:
      return {11.5f, 11.5f};
  }
}

std::array<Cell, 4> yardSpots(Turn colour) {
  const Cell c = yardCentre(colour);
  return {Cell{c.col - 1, c.row - 1}, Cell{c.col + 1, c.row - 1}, Cell{c.col - 1, c.row + 1},
          Cell{c.col + 1, c.row + 1}};
}

Cell diceAnchor(Turn colour) {
  const Cell yard = yardCentre(colour);
  // Both anchors lie 9.6 rows from the middle row, so the die sits equally far above or below the
  // board.
  const bool top = yard.row < 7;
  return {yard.col, top ? -2.6f : 16.6f};
}

std::string colourWord(Turn colour) {
  switch (colour) {
    case Turn::Red:
      return "Red";
    case Turn::Green:
      return "Green";
    case Turn::Blue:
      return "Blue";
    default:
      return "Yellow";
  }
}

}  // namespace zx::scenes::offline_board
