/*
 * Takes each message's frames from a refilling token bucket, and counts refused frames per
 * one-second window to tell a drop from a flood.
 */
#include "server/net/rate_limiter.h"

#include <algorithm>

namespace zx::server::net {

RateLimiter::Verdict RateLimiter::admit(std::uint32_t frames, Clock::time_point now) {
  if (perSecond_ == 0) return Verdict::Accept;
  // The first call has no earlier time to refill from; the bucket starts full.
  if (last_ != Clock::time_point{}) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    tokens_ = std::min(capacity_, tokens_ + elapsed * perSecond_);
  }
  last_ = now;
  if (tokens_ >= frames) {
    tokens_ -= frames;
    return Verdict::Accept;
  }
  if (now - windowStart_ >= std::chrono::seconds(1)) {
    windowStart_ = now;
    droppedInWindow_ = 0;
  }
  // At 10 per second, 10 refused frames in a window are still a Drop, the 11th a Flood.
  droppedInWindow_ += frames;
  return droppedInWindow_ > perSecond_ ? Verdict::Flood : Verdict::Drop;
}

bool RateLimiter::shouldNotify(Clock::time_point now) {
  if (noticed_ && now - lastNotice_ < std::chrono::seconds(1)) return false;
  noticed_ = true;
  lastNotice_ = now;
  return true;
}

}  // namespace zx::server::net
