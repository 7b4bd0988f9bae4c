#pragma once
// Backend requests per client address: a token bucket per address (`burst` deep, refilled at
// `perSecond`), so one address cannot crowd the single backend thread. Thread-safe; buckets
// that have refilled completely are forgotten now and then, so the map stays small.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zx::server::net {

class AddressRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // perSecond 0: no limit.
  AddressRateLimiter(std::uint32_t perSecond, std::uint32_t burst)
      : perSecond_(perSecond), burst_(burst) {}

  // One request from `address` at `now`: true when it fits.
  bool admit(const std::string& address, Clock::time_point now);
  std::size_t tracked();

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point last{};
  };
  void forgetFullBuckets(Clock::time_point now);

  std::uint32_t perSecond_;
  std::uint32_t burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point lastSweep_{};
};

}  // namespace zx::server::net
