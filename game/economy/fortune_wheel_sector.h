#pragma once
// One sector of the fortune wheel, in wheel order; its values are layout data.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::economy {

struct FortuneWheelSector {
  Text* ValueTextObject = nullptr;  // the label on the sector; shows RewardValue
  std::string RewardValue = "100";
  int Probability = 100;  // weight in the draw
  // Run when the wheel stops on this sector; the layout puts RewardCoins(amount) here.
  std::vector<std::function<void()>> RewardCallback;
};

}  // namespace zx::economy
