#pragma once
// The token epochs that matter for the realtime services: those raised within the lifetime
// of a realtime token (older tokens have expired anyway, so a player missing here accepts
// any epoch). The backend writes, room and chat Connect read, from different threads: the
// map locks itself.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zx::server {

class TokenEpochs {
 public:
  using Observer =
      std::function<void(const std::string& playerId, std::int64_t epoch, std::int64_t changedAt)>;
  // Told of every raise() (not of mirror()), outside the lock; before the threads start.
  void observe(Observer observer) { observer_ = std::move(observer); }
  // Records that `playerId`'s tokens below `epoch` ended at `changedAt`.
  void raise(const std::string& playerId, std::int64_t epoch, std::int64_t changedAt);
  // The same, raised by another node (server/cluster).
  void mirror(const std::string& playerId, std::int64_t epoch, std::int64_t changedAt);
  // The lowest epoch still accepted for `playerId`.
  std::int64_t current(const std::string& playerId) const;
  // Forgets epochs raised before `t` (every token issued before them has expired).
  void forgetBefore(std::int64_t t);
  std::size_t size() const;

 private:
  struct Entry {
    std::int64_t epoch = 0;
    std::int64_t changedAt = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  Observer observer_;
};

}  // namespace zx::server
