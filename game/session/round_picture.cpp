/*
 * Wraps a picture in a new one of the same size whose pixels are computed from the source by a
 * fill function, with alpha fading out beyond the centred circle.
 */
#include "game/session/round_picture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace zx {

PictureRef roundPicture(PictureRef square) {
  if (!square || square->width() <= 0 || square->height() <= 0) return square;
  const int w = square->width(), h = square->height();
  // The name and size are read before `square` is moved into the fill function.
  std::string name = square->name() + "#round";
  return std::make_shared<Picture>(
      std::move(name), w, h,
      [source = std::move(square)](int width, int height, std::vector<uint32_t>& rgba) {
        const std::vector<uint32_t>& from = source->pixels();
        if (from.size() != rgba.size()) return;
        const float cx = width / 2.f, cy = height / 2.f, r = std::min(cx, cy);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // With r = 50, a pixel centre at distance 49.5 keeps full alpha, 50 keeps half and
            // 50.5 none.
            const float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
            const uint32_t px = from[at];
            const auto alpha = static_cast<uint32_t>(std::lround((px & 0xFFu) * cover));
            rgba[at] = (px & 0xFFFFFF00u) | alpha;
          }
      });
}

}  // namespace zx
