#pragma once
// The board's per-pawn and per-face names, written once as tables. The screen and other code
// wire to names such as redPlayerI_Steps or dice4_Roll_Animation; the tables turn each name into
// an alias of an array entry, so one piece of code still does the work for all sixteen pawns.

#include <string_view>

#include "game/offline/offline_rules.h"

// X(colour, Colour, numeral, pawn): red I..IV, green I..IV, blue I..IV, yellow I..IV, with
// pawn == pawnIndex(Turn::Colour, numeral).
// The table keeps one pawn a line; clang-format would fold it.
// clang-format off
#define ZX_OFFLINE_PAWNS(X) \
  X(red, Red, I, 0) \
  X(red, Red, II, 1) \
  X(red, Red, III, 2) \
  X(red, Red, IV, 3) \
  X(green, Green, I, 4) \
  X(green, Green, II, 5) \
  X(green, Green, III, 6) \
  X(green, Green, IV, 7) \
  X(blue, Blue, I, 8) \
  X(blue, Blue, II, 9) \
  X(blue, Blue, III, 10) \
  X(blue, Blue, IV, 11) \
  X(yellow, Yellow, I, 12) \
  X(yellow, Yellow, II, 13) \
  X(yellow, Yellow, III, 14) \
  X(yellow, Yellow, IV, 15)
// clang-format on

// X(face): the die's faces 1..6, one animation each.
#define ZX_OFFLINE_DICE_FACES(X) X(1) X(2) X(3) X(4) X(5) X(6)

namespace zx::offline {

// "I" .. "IV" as 0..3; -1 for anything else.
constexpr int numeralIndex(std::string_view numeral) {
  return numeral == "I" ? 0 : numeral == "II" ? 1 : numeral == "III" ? 2 : numeral == "IV" ? 3 : -1;
}

// A typo in the table (a wrong index beside a name) would alias the wrong pawn.
#define ZX_OFFLINE_CHECK_PAWN(colour, Colour, numeral, pawn) \
  static_assert(pawnIndex(Turn::Colour, numeralIndex(#numeral)) == (pawn));
ZX_OFFLINE_PAWNS(ZX_OFFLINE_CHECK_PAWN)
#undef ZX_OFFLINE_CHECK_PAWN

}  // namespace zx::offline
