#include "engine/random_source.h"

#include <algorithm>
#include <limits>

namespace zx {

int RandomSource::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely: draws above the last whole multiple of span go.
  const uint64_t limit =
      std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
  uint64_t r = engine_();
  while (r >= limit) r = engine_();
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float RandomSource::range(float min, float maxInclusive) {
  // 53 random bits over [0, 1], both ends reachable.
  const double u =
      static_cast<double>(engine_() >> 11) / static_cast<double>((uint64_t{1} << 53) - 1);
  const double v = min + (static_cast<double>(maxInclusive) - min) * u;
  const float lo = std::min(min, maxInclusive), hi = std::max(min, maxInclusive);
  return std::clamp(static_cast<float>(v), lo, hi);
}

}  // namespace zx
