/*
 * Sleeps until the real moment that matches a virtual time, both measured from a pair of anchors
 * that must move together.
 */
#include "real_time_pace.h"

#include <thread>

namespace zx::sim {

void RealTimePace::setScale(double scale, double virtualNow) {
  scale_ = scale > 0 ? scale : 1;
  virtualStart_ = virtualNow;
  realStart_ = Clock::now();
}

void RealTimePace::operator()(double virtualNow) {
  // At scale 4, 2 virtual seconds past the anchor fall due after 0.5 real seconds.
  const auto due =
      realStart_ + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>((virtualNow - virtualStart_) / scale_));
  const auto now = Clock::now();
  if (now - due > kMaxLag) {
    virtualStart_ = virtualNow;
    realStart_ = now;
  } else if (due - now >= kMinSleep) {
    std::this_thread::sleep_until(due);
  }
}

}  // namespace zx::sim
