#pragma once
// A budget of failed attempts that refills with time: a minute's worth at once, then the rate.
// What one key (a connection, a client address) may get wrong before it must wait, so that
// guessing names costs time while a player's slip of the finger costs nothing.

#include <cstdint>

namespace zx::server {

class FailureAllowance {
 public:
  // perMinute 0: no limit.
  explicit FailureAllowance(std::uint32_t perMinute = 0) : perMinute_(perMinute) {}

  // Whole seconds until the next failure fits (0: now). `now` in seconds.
  std::int64_t waitFor(std::int64_t now) const;
  void spend(std::int64_t now);
  // Nothing spent is left to refill.
  bool untouched(std::int64_t now) const { return usedAt(now) <= 0.0; }

 private:
  double usedAt(std::int64_t now) const;

  std::uint32_t perMinute_;
  double used_ = 0.0;
  std::int64_t last_ = 0;
};

}  // namespace zx::server
