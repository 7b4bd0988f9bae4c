#pragma once
// Ties a runtime's virtual clock to the wall clock when its devices talk to a real server:
// `scale` virtual seconds pass per real second. As a step hook it sleeps while the devices run
// ahead; a runtime that falls behind (a busy machine) steps back to back, and a lag of more
// than kMaxLag is written off rather than made up in one burst of virtual time, so real
// messages never look much later to the devices than they were.

#include <chrono>

namespace zx::sim {

class RealTimePace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMaxLag{50};
  // Sleeps shorter than this are put off until the lead grows: fewer wake-ups.
  static constexpr std::chrono::microseconds kMinSleep{1000};

  // From this moment on, `scale` virtual seconds per real second.
  void setScale(double scale, double virtualNow);
  // The step hook: returns once real time has caught up with `virtualNow`.
  void operator()(double virtualNow);

 private:
  double scale_ = 1;
  double virtualStart_ = 0;
  Clock::time_point realStart_ = Clock::now();
};

}  // namespace zx::sim
