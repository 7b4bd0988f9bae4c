#pragma once
// Preparing a picture's pixels for the screen once, so that every later frame is a plain copy:
// resampling to the size it is drawn at, tinting, and quarter turns. Output is ARGB8888
// (0xAARRGGBB), SDL's fastest format to blend from.

#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace zx::sdl {

struct PixelBuffer {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  bool opaque = true;  // every pixel has alpha 255
  // The longest run of rows [bandTop, bandBottom) whose every pixel is opaque: a rounded panel
  // is opaque but for its corners, and that band copies without blending.
  int bandTop = 0, bandBottom = 0;
  void findOpaqueBand();
};

// Picture pixels (0xRRGGBBAA) as they are, converted to ARGB.
PixelBuffer toArgb(const Picture& picture);
// Resampled to w x h (area average when shrinking, bilinear when growing; alpha-weighted so
// transparent edges do not darken), multiplied by `tint`, turned `quarterTurns` times 90 degrees
// counter-clockwise (the result then measures h x w for odd turns).
PixelBuffer prepare(const Picture& picture, int w, int h, Color tint, int quarterTurns);

}  // namespace zx::sdl
