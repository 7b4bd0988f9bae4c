/*
 * Pure functions for the wheel's draw, resting angles, easing and countdown; they share no state,
 * and the caller supplies the random number and the time.
 */
#include "game/economy/wheel_math.h"

#include <cstdio>

namespace zx::economy::wheel {

std::vector<int> sectorAngles(int sectorCount) {
  std::vector<int> angles;
  if (sectorCount <= 0) return angles;
  // The division drops the remainder: 8 sectors rest at 45, 90 up to 360, but 7 rest at 51, 102 up
  // to 357.
  for (int k = 0; k < sectorCount; ++k) angles.push_back((360 / sectorCount) * (k + 1));
  return angles;
}

int winningSector(const std::vector<int>& weights, int r) {
  int sum = 0;
  for (size_t k = 0; k < weights.size(); ++k) {
    sum += weights[k];
    // With weights 10, 20, 30, a draw of 10 picks sector 0, 11 picks sector 1 and 31 picks sector
    // 2.
    if (sum >= r) return static_cast<int>(k);
  }
  return 0;
}

int totalWeight(const std::vector<int>& weights) {
  int total = 0;
  for (int w : weights) total += w > 0 ? w : 0;
  return total;
}

float smootherStep(float x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return x * x * x * (x * (6 * x - 15) + 10);
}

std::string countdownText(int64_t remainingTicks) {
  if (remainingTicks < 0) remainingTicks = 0;
  // Whole seconds left, rounded up: the last second shows 00:00:01, not 00:00:00.
  int64_t seconds = (remainingTicks + TicksPerSecond - 1) / TicksPerSecond;
  // 90061 seconds give 1 day and 3661 left over, shown as "1d 01:01:01".
  const int64_t days = seconds / 86400;
  seconds %= 86400;
  char text[48];
  const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
            s = static_cast<int>(seconds % 60);
  if (days > 0)
    std::snprintf(text, sizeof text, "%lldd %02d:%02d:%02d", static_cast<long long>(days), h, m, s);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}

}  // namespace zx::economy::wheel
