/*
 * Keeps a failure count and last-attempt time per key: callers ask waitFor(), then call attempt(),
 * and settle it later with succeeded() or refund(), or let it stand as a failure.
 */
#include "server/net/login_throttle.h"

#include <algorithm>

namespace zx::server::net {

namespace {
constexpr auto kSweepThrottleEvery = std::chrono::seconds(60);
}  // namespace

LoginThrottle::Clock::duration LoginThrottle::backoff(std::uint32_t failures) const {
  if (failures < freeFailures_) return Clock::duration::zero();
  // With 5 free failures, the 5th gives 1 s, the 6th 2 s and the 15th 1024 s, cut to 900. The cap
  // of 20 keeps the shift within 32 bits.
  const std::uint32_t doublings = std::min<std::uint32_t>(failures - freeFailures_, 20);
  return std::min<Clock::duration>(std::chrono::seconds(1) * (1u << doublings), kMaxWait);
}

LoginThrottle::Clock::duration LoginThrottle::waitFor(const std::string& key,
                                                      Clock::time_point now) {
  if (freeFailures_ == 0) return Clock::duration::zero();
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) return Clock::duration::zero();
  const auto until = it->second.last + backoff(it->second.failures);
  return until > now ? until - now : Clock::duration::zero();
}

void LoginThrottle::attempt(const std::string& key, Clock::time_point now) {
  if (freeFailures_ == 0) return;
  std::lock_guard lock(mutex_);
  if (now - lastSweep_ >= kSweepThrottleEvery) forgetOld(now);
  Record& r = records_[key];
  // Sweeps run at most once a minute, so a stale record can still be here and must start over.
  if (r.failures > 0 && now - r.last >= kForgetAfter) r.failures = 0;
  ++r.failures;
  r.last = now;
}

void LoginThrottle::succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  records_.erase(key);
}

void LoginThrottle::refund(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  // Refunding the last failure drops the record; a key already cleared or swept is left alone.
  if (it != records_.end() && it->second.failures > 0 && --it->second.failures == 0)
    records_.erase(it);
}

void LoginThrottle::forgetOld(Clock::time_point now) {
  lastSweep_ = now;
  std::erase_if(records_,
                [&](const auto& entry) { return now - entry.second.last >= kForgetAfter; });
}

}  // namespace zx::server::net
