#pragma once
// Helpers shared by the online manager's source files.

#include <climits>
#include <cstddef>
#include <string_view>

#include "game/online/login_screen_refs.h"

namespace zx::online {

inline size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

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
