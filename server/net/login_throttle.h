#pragma once
// Failed e-mail logins, per key (an e-mail address, or a client address): the first
// `freeFailures` cost nothing; each one after that doubles a wait (1 s, 2 s, 4 s ... up to
// 15 min) before the key may try again. An attempt counts as failed from the moment it is
// let through, so many sent at once cannot all reach the password hash before the first
// fails; its outcome then clears the key (success) or takes the count back (not about the
// password). A key with no failure for 15 minutes is forgotten. Refused attempts never reach
// the hash, so guessing is slow and costs the backend thread nothing. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zx::server::net {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kMaxWait{15 * 60};
  static constexpr std::chrono::seconds kForgetAfter{15 * 60};

  // freeFailures 0: no throttle.
  explicit LoginThrottle(std::uint32_t freeFailures) : freeFailures_(freeFailures) {}

  // How long `key` must still wait before its next attempt (zero: it may try now).
  Clock::duration waitFor(const std::string& key, Clock::time_point now);
  // An attempt let through: counted as a failure until told otherwise.
  void attempt(const std::string& key, Clock::time_point now);
  void succeeded(const std::string& key);
  void refund(const std::string& key);

 private:
  struct Record {
    std::uint32_t failures = 0;
    Clock::time_point last{};
  };
  Clock::duration backoff(std::uint32_t failures) const;
  void forgetOld(Clock::time_point now);

  std::uint32_t freeFailures_;
  std::mutex mutex_;
  std::unordered_map<std::string, Record> records_;
  Clock::time_point lastSweep_{};
};

}  // namespace zx::server::net
