#pragma once
// The player's animation setting as a factor of the designed pace (stored in percent).

#include <algorithm>

#include "game/config/prefs_keys.h"
#include "platform/engine.h"

namespace zx {

inline constexpr int kAnimationSpeedDefault = 100;
inline constexpr int kAnimationSpeedMax = 400;

// 0 (no decorative motion) .. 4; an unreadable or negative value counts as off.
inline float animationAmount(const Preferences& prefs) {
  const int percent = prefs.getInt(PrefsKeys::AnimationSpeed, kAnimationSpeedDefault);
  return static_cast<float>(std::clamp(percent, 0, kAnimationSpeedMax)) / 100.f;
}

}  // namespace zx
