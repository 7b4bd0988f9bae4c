/*
 * Keeps one running total that decays with time, worked out on demand, so no timer is needed.
 */
#include "server/core/failure_allowance.h"

#include <algorithm>
#include <cmath>

namespace zx::server {

double FailureAllowance::usedAt(std::int64_t now) const {
  // A clock that steps back refills nothing.
  const double refilled = static_cast<double>(std::max<std::int64_t>(0, now - last_)) *
                          static_cast<double>(perMinute_) / 60.0;
  return std::max(0.0, used_ - refilled);
}

std::int64_t FailureAllowance::waitFor(std::int64_t now) const {
  if (perMinute_ == 0) return 0;
  // At 6 a minute, six failures in one second leave over = 1, so the wait is 10 seconds.
  const double over = usedAt(now) + 1.0 - static_cast<double>(perMinute_);
  if (over <= 0.0) return 0;
  return static_cast<std::int64_t>(std::ceil(over * 60.0 / static_cast<double>(perMinute_)));
}

void FailureAllowance::spend(std::int64_t now) {
  if (perMinute_ == 0) return;
  used_ = usedAt(now) + 1.0;
  last_ = now;
}

}  // namespace zx::server
