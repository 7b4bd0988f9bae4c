/*
 * Gives each address a bucket of tokens and spends one per admitted request. Refill is worked out
 * from elapsed time when a request arrives, so no timer is needed.
 */
#include "server/net/address_rate_limiter.h"

#include <algorithm>

namespace zx::server::net {

namespace {
constexpr auto kSweepRatesEvery = std::chrono::seconds(10);
constexpr std::size_t kSweepAbove = 1024;  // buckets kept before a sweep is worth it
}  // namespace

bool AddressRateLimiter::admit(const std::string& address, Clock::time_point now) {
  if (perSecond_ == 0) return true;
  std::lock_guard lock(mutex_);
  if (buckets_.size() > kSweepAbove && now - lastSweep_ >= kSweepRatesEvery) forgetFullBuckets(now);
  auto [it, fresh] = buckets_.try_emplace(address);
  Bucket& b = it->second;
  if (fresh)
    b.tokens = burst_;
  else
    b.tokens = std::min<double>(
        burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * perSecond_);
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

std::size_t AddressRateLimiter::tracked() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void AddressRateLimiter::forgetFullBuckets(Clock::time_point now) {
  lastSweep_ = now;
  std::erase_if(buckets_, [&](const auto& entry) {
    const Bucket& b = entry.second;
    // A full bucket behaves just like a new one, so dropping it changes no later decision.
    return b.tokens + std::chrono::duration<double>(now - b.last).count() * perSecond_ >= burst_;
  });
}

}  // namespace zx::server::net
