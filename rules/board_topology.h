#pragma once
// Which squares exist, which are safe, and the route every seat walks over them. Pure data: the
// screen layout adds where the squares are drawn.

#include <array>
#include <cstdint>
#include <vector>

namespace zx::rules {

constexpr int kSeats = 4;
constexpr int kPawnsPerSeat = 4;
constexpr int kPawns = kSeats * kPawnsPerSeat;
constexpr int kTrackSquares = 52;
constexpr int kHomeStretch = 6;   // the last entry is the home square
constexpr int kRouteLength = 57;  // 51 track entries, then the home stretch
constexpr int kLastTrackIndex = kRouteLength - 7;
constexpr int kHomeIndex = kRouteLength - 1;
constexpr int kSquareCount = kTrackSquares + kSeats * kHomeStretch;

struct BoardTopology {
  std::vector<bool> isProtectedPlace;                            // by square id
  std::array<std::array<uint8_t, kRouteLength>, kSeats> routes;  // square ids per seat
};

// The cross-shaped board: track squares 0..51 counter-clockwise, seat s enters at 13 s; its home
// stretch is 52 + 6 s .. 57 + 6 s. Start squares, the star squares eight steps after them and the
// home squares are safe. A safe home square also keeps two pawns that arrive there from forming
// a joint that would block every later pawn of that seat from coming home.
const BoardTopology& standardTopology();

constexpr int startSquare(int seat) { return seat * 13; }
constexpr int starSquare(int seat) { return seat * 13 + 8; }

}  // namespace zx::rules
