/*
 * Fits the reference canvas into a pixel target and tests whether a pixel lies on it.
 */
#include "engine/view/view_mapping.h"

#include <algorithm>

namespace zx::view {

ViewMapping::ViewMapping(int pixelWidth, int pixelHeight, Vec2 reference)
    : pixelW_(std::max(pixelWidth, 1)),
      pixelH_(std::max(pixelHeight, 1)),
      refW_(reference.x > 0 ? reference.x : kReferenceWidth),
      refH_(reference.y > 0 ? reference.y : kReferenceHeight) {
  // The tighter axis decides: 1080 x 2400 pixels give scale 1 and 240 pixels above and below.
  scale_ = std::min(pixelW_ / refW_, pixelH_ / refH_);
  offsetX_ = (pixelW_ - refW_ * scale_) / 2;
  offsetY_ = (pixelH_ - refH_ * scale_) / 2;
}

bool ViewMapping::contains(Vec2 px) const {
  const PixelRect c = canvas();
  return px.x >= c.x && px.y >= c.y && px.x < c.x + c.w && px.y < c.y + c.h;
}

}  // namespace zx::view
