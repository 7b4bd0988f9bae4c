/*
 * Fills one table of squares and routes on the first request and hands out that same read-only
 * object from then on, so a pointer to it stays good while the program runs.
 */
#include "rules/board_topology.h"

namespace zx::rules {

namespace {
BoardTopology build() {
  BoardTopology t;
  t.isProtectedPlace.assign(kSquareCount, false);
  for (int s = 0; s < kSeats; ++s) {
    t.isProtectedPlace[startSquare(s)] = true;
    t.isProtectedPlace[starSquare(s)] = true;
    // Seat 1's home square is 52 + 6 + 6 - 1 = 63.
    t.isProtectedPlace[kTrackSquares + s * kHomeStretch + kHomeStretch - 1] = true;
    // The modulo carries a route past square 51: seat 3 starts at 39, so its index 13 is square 0.
    for (int i = 0; i <= kLastTrackIndex; ++i)
      t.routes[s][i] = static_cast<uint8_t>((startSquare(s) + i) % kTrackSquares);
    for (int k = 0; k < kHomeStretch; ++k)
      t.routes[s][kLastTrackIndex + 1 + k] =
          static_cast<uint8_t>(kTrackSquares + s * kHomeStretch + k);
  }
  return t;
}
}  // namespace

const BoardTopology& standardTopology() {
  static const BoardTopology topology = build();
  return topology;
}

}  // namespace zx::rules
