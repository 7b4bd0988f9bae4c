/*
 * Turns summed frame time into a cosine breath that sets the ring's scale and, when there is one,
 * the glow's alpha; enabling restarts the breath.
 */
#include "game/scenes/art/ring_pulse.h"

#include <algorithm>
#include <cmath>

namespace zx::art::motion {

void RingPulse::onEnable() {
  elapsed_ = 0;
  apply();
}

void RingPulse::onUpdate(float dt) {
  elapsed_ += dt * std::min(amount, 4.f);
  apply();
}

float RingPulse::swell() const {
  if (amount <= 0 || period <= 0) return growth / 2;
  const float phase = std::fmod(elapsed_ / period, 1.f);
  // Half a period in, the cosine is -1, so the default growth gives scale 1.2.
  return growth * 0.5f * (1 - std::cos(phase * 6.2831853f));
}

void RingPulse::apply() {
  const float s = 1 + swell();
  object().setScale({s, s});
  if (glow) glow->tint.a = 0.75f + 0.25f * (swell() / std::max(growth, 1e-3f));
}

}  // namespace zx::art::motion
