#pragma once
// The colour letters painted into pieces of the boards: R, G, B, Y on a light disc, so that a
// colour reads without its hue.

#include <string_view>

#include "game/scenes/art/canvas.h"

namespace zx::art {

// 'R', 'G', 'B' or 'Y' for "red", "green", "blue", "yellow".
char colourLetter(std::string_view colourWord);
// Where the letter sits in a pass-and-play pawn's picture (pixels, y down).
inline constexpr float kPawnPictureSize = 124, kPawnMarkX = 62, kPawnMarkY = 74,
                       kPawnMarkRadius = 24;
void paintColourLetter(Canvas& cv, P centre, float radius, char letter);

}  // namespace zx::art
