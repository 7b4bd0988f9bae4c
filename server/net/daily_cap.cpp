/*
 * Asking and recording are separate: waitFor changes nothing, and count records an event without
 * checking the cap, so callers ask first.
 */
#include "server/net/daily_cap.h"

namespace zx::server::net {

namespace {
constexpr auto kSweepCapsEvery = std::chrono::minutes(10);
}  // namespace

std::int64_t DailyCap::waitFor(const std::string& key, Clock::time_point now) {
  if (perDay_ == 0) return 0;
  std::lock_guard lock(mutex_);
  auto it = windows_.find(key);
  if (it == windows_.end() || now - it->second.start >= kWindow || it->second.used < perDay_)
    return 0;
  // Rounded up, so 0.2 seconds left gives 1 instead of 0, which would mean no wait.
  return std::chrono::ceil<std::chrono::seconds>(it->second.start + kWindow - now).count();
}

void DailyCap::count(const std::string& key, Clock::time_point now) {
  if (perDay_ == 0) return;
  std::lock_guard lock(mutex_);
  if (now - lastSweep_ >= kSweepCapsEvery) forgetSpent(now);
  Window& w = windows_[key];
  // A new key has used 0, so its window starts now, as does one whose day is over.
  if (w.used == 0 || now - w.start >= kWindow) w = Window{now, 0};
  ++w.used;
}

void DailyCap::forgetSpent(Clock::time_point now) {
  lastSweep_ = now;
  std::erase_if(windows_, [&](const auto& entry) { return now - entry.second.start >= kWindow; });
}

}  // namespace zx::server::net
