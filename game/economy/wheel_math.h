#pragma once
// The fortune wheel's arithmetic, free of the screen: the draw, the resting angles, the turn's
// easing and the free-spin countdown.

#include <cstdint>
#include <string>
#include <vector>

namespace zx::economy::wheel {

inline constexpr int64_t TicksPerSecond = 10'000'000;

// Where the wheel rests when sector k wins: (360 div n) x (k + 1) degrees, integer division.
std::vector<int> sectorAngles(int sectorCount);
// The sector a draw r picks: the first whose running sum of weights reaches r; 0 when none does.
// Draws run over 1 <= r < total weight (the engine's range, upper bound excluded), so the last
// sector wins one draw fewer than its weight.
int winningSector(const std::vector<int>& weights, int r);
int totalWeight(const std::vector<int>& weights);
// 0 to 1 with zero slope and curvature at both ends.
float smootherStep(float x);
// The countdown: "hh:mm:ss", with the days in front when there are any ("2d 03:07:09").
std::string countdownText(int64_t remainingTicks);

}  // namespace zx::economy::wheel
