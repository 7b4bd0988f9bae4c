#pragma once
// A 2D affine transform (x' = a x + c y + tx, y' = b x + d y + ty), enough to place every drawn
// rectangle of the scene without asking each object for its world transform.

#include <cmath>

#include "platform/engine.h"

namespace zx::view {

struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine local(Vec2 position, float degrees, Vec2 scale) {
    const float r = degrees * 3.14159265f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
  }
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The inverse applied to a point; false when the transform collapses (a zero scale).
  bool unapply(Vec2 p, Vec2& out) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float x = p.x - tx, y = p.y - ty;
    out = {(d * x - c * y) / det, (-b * x + a * y) / det};
    return true;
  }
  float scaleX() const { return std::sqrt(a * a + b * b); }
  float scaleY() const { return std::sqrt(c * c + d * d); }
  float degrees() const { return std::atan2(b, a) * 180.f / 3.14159265f; }
};

}  // namespace zx::view
