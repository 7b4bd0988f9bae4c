#pragma once
// One seedable uniform source per device. The ranges are computed here rather than with the
// standard distributions, whose results differ between library versions: two devices (or two
// builds) with the same seed must draw the same numbers.

#include <random>

#include "platform/engine.h"

namespace zx {

class RandomSource final : public Random {
 public:
  explicit RandomSource(uint64_t seed) : engine_(seed) {}
  int range(int min, int maxExclusive) override;
  float range(float min, float maxInclusive) override;
  void seed(uint64_t seed) override { engine_.seed(seed); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace zx
