#pragma once
// Helpers shared by the online manager's source files.

#include <climits>
#include <cstddef>
#include <string_view>

#include "game/online/login_screen_refs.h"

namespace zx::online {

inline int addCoinsClamped(int coins, int amount) {
  const long long sum = static_cast<long long>(coins) + amount;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// The login screen's loading state: the splash instead of the login canvas.
inline void showLoadingCanvas(Device& device) {
  auto& refs = LoginScreenRefs::of(device);
  show(refs.loginCanvas, false);
  show(refs.splashCanvas, true);
}

}  // namespace zx::online
