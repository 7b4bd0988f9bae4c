// Small value helpers declared in platform/engine.h.
#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace zx {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

float distance(Vec2 a, Vec2 b) { return (a - b).length(); }

float applyEase(Ease ease, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutExpo:
      // The plain formula stops 2^-10 short of the end; the last step must land exactly.
      return t >= 1.f ? 1.f : 1.f - std::exp2(-10.f * t);
    case Ease::SmootherStep:
      return t * t * t * (t * (t * 6.f - 15.f) + 10.f);
  }
  return t;
}

}  // namespace zx
