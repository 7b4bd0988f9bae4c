#pragma once
// The game's colours. The four seat colours are the match screen's tints, so pictures painted in
// them match tinted pawns exactly.

#include "game/scenes/art/canvas.h"

namespace zx::art::palette {

inline constexpr Rgba red = hex(0xFA0C0C), green = hex(0x08AE1E), blue = hex(0x0056FF),
                      yellow = hex(0xFFA300);
// Softer versions for the pass-and-play board, where colours are painted in. Red darker and green
// lighter than their pure hues, so the two stay apart in lightness for players who cannot tell
// them apart by hue.
inline constexpr Rgba softRed = hex(0xC62828), softGreen = hex(0x43C46B), softBlue = hex(0x2F7BE8),
                      softYellow = hex(0xF6B400);
inline constexpr Rgba ink = hex(0x1D2233), navy = hex(0x17204A), navyDeep = hex(0x0D1230),
                      white = hex(0xFFFFFF);
inline constexpr Rgba cloud = hex(0xF3F5FA), line = hex(0xC9D0E0), gold = hex(0xFFC531),
                      goldDeep = hex(0xD98A00);
inline constexpr Rgba orange = hex(0xFF8A1F), grass = hex(0x35C95A), cherry = hex(0xE8413B),
                      sky = hex(0x3FA9F5);
inline constexpr Rgba shadow = hex(0x000000, 0.35f);

}  // namespace zx::art::palette
