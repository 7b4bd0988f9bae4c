#pragma once
// Where the match board's squares and yards are drawn: a 15 x 15 grid of 60-unit squares
// centred on the board, seat 0 in the bottom-left corner and the seats clockwise from there.

#include "platform/engine.h"

namespace zx::scenes {

constexpr float kSquareSize = 60;
constexpr float kBoardSize = 15 * kSquareSize;

// The centre of square `id` (0..51 track from seat 0's start, then the home stretches).
Vec2 squareCentre(int id);
// The yard place of pawn `index` of screen seat `seat`.
Vec2 yardPlace(int seat, int index);

}  // namespace zx::scenes
