/*
 * Adds each frame's step to a scaled and an unscaled time; local ticks follow the unscaled one.
 */
#include "engine/device_clock.h"

#include <cmath>

namespace zx {

void DeviceClock::advance(float dt) {
  // A NaN, infinite or negative step becomes zero, yet the frame still counts.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  unscaled_ = dt;
  delta_ = dt * scale_;
  time_ += delta_;
  realtime_ += dt;
  ++frames_;
}

void DeviceClock::setTimeScale(float scale) {
  scale_ = std::isfinite(scale) && scale > 0 ? scale : 0.f;
}

int64_t DeviceClock::localNowTicks() const {
  constexpr double kTicksPerSecond = 1e7;
  return startTicks_ + static_cast<int64_t>(std::llround(realtime_ * kTicksPerSecond));
}

}  // namespace zx
