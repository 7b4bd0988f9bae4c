#pragma once
// At most `perDay` counted events per key (a client address) in any day-long window that
// starts with the key's first counted event. Used for recovery mail: each one lands in a
// stranger's mailbox when the asker is not its owner. Thread-safe; spent windows are
// forgotten now and then.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zx::server::net {

class DailyCap {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::hours kWindow{24};

  // perDay 0: no cap.
  explicit DailyCap(std::uint32_t perDay) : perDay_(perDay) {}

  // Seconds until `key` may count again (0: now).
  std::int64_t waitFor(const std::string& key, Clock::time_point now);
  void count(const std::string& key, Clock::time_point now);

 private:
  struct Window {
    Clock::time_point start{};
    std::uint32_t used = 0;
  };
  void forgetSpent(Clock::time_point now);

  std::uint32_t perDay_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  Clock::time_point lastSweep_{};
};

}  // namespace zx::server::net
