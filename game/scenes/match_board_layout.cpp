#include "game/scenes/match_board_layout.h"

#include <array>

#include "rules/board_topology.h"

namespace zx::scenes {

namespace {
struct Cell {
  float c, r;
};

// One quarter of the track as seen from seat 0 (grid columns and rows, row 0 at the bottom);
// the other three are the same turned a quarter clockwise each.
constexpr std::array<Cell, 13> kQuarter{{{6, 1},
                                         {6, 2},
                                         {6, 3},
                                         {6, 4},
                                         {6, 5},
                                         {5, 6},
                                         {4, 6},
                                         {3, 6},
                                         {2, 6},
                                         {1, 6},
                                         {0, 6},
                                         {0, 7},
                                         {0, 8}}};
constexpr std::array<Cell, 6> kStretch{{{7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6.2f}}};
constexpr std::array<Cell, 4> kYard{{{1.5f, 1.5f}, {3.5f, 1.5f}, {1.5f, 3.5f}, {3.5f, 3.5f}}};

// A quarter turn clockwise about the board's centre, `turns` times.
Vec2 turned(Cell cell, int turns) {
  float dx = cell.c - 7, dy = cell.r - 7;
  for (int k = 0; k < turns; ++k) {
    const float nx = dy, ny = -dx;
    dx = nx;
    dy = ny;
  }
  return {dx * kSquareSize, dy * kSquareSize};
}
}  // namespace

Vec2 squareCentre(int id) {
  using namespace rules;
  if (id < kTrackSquares) return turned(kQuarter[id % 13], id / 13);
  const int k = id - kTrackSquares;
  return turned(kStretch[k % kHomeStretch], k / kHomeStretch);
}

Vec2 yardPlace(int seat, int index) { return turned(kYard[index & 3], seat & 3); }

}  // namespace zx::scenes
