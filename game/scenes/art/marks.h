#pragma once
// The colour letters painted into pieces of the boards: R, G, B, Y on a light disc, so that a
// colour reads without its hue.

#include <string_view>

#include "game/scenes/art/canvas.h"

namespace zx::art {

// 'R', 'G', 'B' or 'Y' for "red", "green", "blue", "yellow".
char colourLetter(std::string_view colourWord);
void paintColourLetter(Canvas& cv, P centre, float radius, char letter);

}  // namespace zx::art
