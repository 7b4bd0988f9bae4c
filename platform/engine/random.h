#pragma once
// Uniform random numbers, one seedable source per device.

#include <cstdint>

namespace zx {

class Random {
 public:
  virtual ~Random() = default;
  // The die's throw, the first seat of a match, the player objects' draws.
  virtual int range(int min, int maxExclusive) = 0;  // maxExclusive <= min gives min
  // No game caller yet, tests.
  virtual float range(float min, float maxInclusive) = 0;
  // Tests replaying a sequence (the device seeds itself from its configuration).
  virtual void seed(uint64_t seed) = 0;
};

}  // namespace zx
