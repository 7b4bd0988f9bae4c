/*
 * Looks up the alpha of the pixel under a point of the drawn rectangle.
 */
#include "engine/view/hit_alpha.h"

#include <algorithm>

namespace zx::view {

float pictureAlphaAt(const Picture& picture, Vec2 local, Vec2 drawnSize) {
  const int w = picture.width(), h = picture.height();
  const auto& px = picture.pixels();
  // Without usable pixels or a drawn area the picture counts as opaque.
  if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h || drawnSize.x <= 0 ||
      drawnSize.y <= 0)
    return 1;
  // Pixel rows run downwards, so v flips y; the far edge gives 1, which the clamp brings back to
  // the last pixel.
  const float u = local.x / drawnSize.x + 0.5f, v = 0.5f - local.y / drawnSize.y;
  const int x = std::clamp(static_cast<int>(u * w), 0, w - 1);
  const int y = std::clamp(static_cast<int>(v * h), 0, h - 1);
  return (px[static_cast<size_t>(y) * w + x] & 0xffu) / 255.f;
}

}  // namespace zx::view
