#pragma once
// A rounded stroke lettering for the few words and numbers painted into pictures (the title,
// place badges): digits and capital letters built from lines and arcs.

#include <string_view>

#include "game/scenes/art/canvas.h"

namespace zx::art {

// Writes `text` centred on `centre`, letters `height` tall, strokes `weight` wide.
void strokeText(Canvas& canvas, std::string_view text, P centre, float height, float weight,
                const Paint& paint);
float strokeTextWidth(std::string_view text, float height);

}  // namespace zx::art
