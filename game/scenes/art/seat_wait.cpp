/*
 * Derives the sweep's angle and the dot count from one elapsed time, which onEnable() restarts;
 * show() remembers the last count and rewrites the caption only when it changes, not on each
 * update.
 */
#include "game/scenes/art/seat_wait.h"

#include <algorithm>
#include <cmath>

namespace zx::art::motion {

namespace {
constexpr float kDotSeconds = 0.4f;
}  // namespace

void SeatWait::onEnable() {
  elapsed_ = 0;
  show(1);
}

void SeatWait::onUpdate(float dt) {
  elapsed_ += dt;
  if (sweep && period > 0 && amount > 0)
    sweep->setRotation(-360.f * std::fmod(elapsed_ * std::min(amount, 4.f) / period, 1.f));
  show(1 + static_cast<int>(elapsed_ / kDotSeconds) % 3);
}

void SeatWait::show(int dots) {
  if (dots == dots_ || !caption) return;
  dots_ = dots;
  caption->text = word + std::string(static_cast<size_t>(dots), '.');
}

}  // namespace zx::art::motion
