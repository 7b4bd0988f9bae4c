#pragma once
// Frames per second per connection: a token bucket holding `burstSeconds` seconds' worth,
// refilled continuously. A message whose frames do not fit is dropped; dropping more than a
// second's worth within one second is a sustained flood and ends the connection.
// The burst is more than a second because a busy server reads each socket late: a client
// sending steadily at the limit then arrives as one lump of everything it sent meanwhile, and
// should not pay for the server's backlog.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zx::server::net {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict { Accept, Drop, Flood };

  explicit RateLimiter(std::uint32_t perSecond, std::uint32_t burstSeconds = 1)
      : perSecond_(perSecond),
        capacity_(double(perSecond) * std::max<std::uint32_t>(1, burstSeconds)),
        tokens_(capacity_) {}

  // `frames` arriving at `now`. A limit of 0 accepts everything.
  Verdict admit(std::uint32_t frames, Clock::time_point now);
  // True at most once per second per connection, so drop notices cannot become a flood too.
  bool shouldNotify(Clock::time_point now);

 private:
  std::uint32_t perSecond_;
  double capacity_;
  double tokens_;
  Clock::time_point last_{};
  Clock::time_point windowStart_{};
  std::uint32_t droppedInWindow_ = 0;
  Clock::time_point lastNotice_{};
  bool noticed_ = false;
};

}  // namespace zx::server::net
