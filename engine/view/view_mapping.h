#pragma once
// Where the 1080 x 1920 reference canvas sits in a target of any size: scaled to fit, centred,
// the rest letterboxed. Reference space has its origin at the centre and y up; pixels have
// theirs at the top left and y down.

#include "platform/engine.h"

namespace zx::view {

inline constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
// The smallest window: at half the reference size every control stays at least 48 pixels in
// each direction, the platforms' guidance for a finger.
inline constexpr int kSmallestWindowWidth = 540, kSmallestWindowHeight = 960;

struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};

class ViewMapping {
 public:
  ViewMapping()
      : ViewMapping(static_cast<int>(kReferenceWidth), static_cast<int>(kReferenceHeight)) {}
  ViewMapping(int pixelWidth, int pixelHeight,
              Vec2 reference = {kReferenceWidth, kReferenceHeight});

  Vec2 toPixels(Vec2 ref) const {
    return {offsetX_ + (ref.x + refW_ / 2) * scale_, offsetY_ + (refH_ / 2 - ref.y) * scale_};
  }
  Vec2 toReference(Vec2 px) const {
    return {(px.x - offsetX_) / scale_ - refW_ / 2, refH_ / 2 - (px.y - offsetY_) / scale_};
  }
  float scale() const { return scale_; }  // pixels per reference unit
  PixelRect canvas() const { return {offsetX_, offsetY_, refW_ * scale_, refH_ * scale_}; }
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }
  bool contains(Vec2 px) const;

 private:
  int pixelW_, pixelH_;
  float refW_, refH_;
  float scale_, offsetX_, offsetY_;
};

}  // namespace zx::view
