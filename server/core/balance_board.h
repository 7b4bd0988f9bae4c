#pragma once
// The balances the room service seats players by: a table takes only members whose coins
// cover its stake. The backend writes a player's balance after every booking and when it
// issues their realtime token (before they can reach a room); rooms read it on their own
// threads: the board locks itself. One entry per player seen since the start, a few dozen
// bytes each.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zx::server {

class BalanceBoard {
 public:
  using Observer = std::function<void(const std::string& player, std::int64_t balance)>;
  // Told of every set() (not of mirror()), outside the lock; before the threads start.
  void observe(Observer observer) { observer_ = std::move(observer); }
  void set(const std::string& player, std::int64_t balance);
  // A balance another node booked (server/cluster).
  void mirror(const std::string& player, std::int64_t balance);
  // Nullopt for a player the backend has not told of.
  std::optional<std::int64_t> balanceOf(const std::string& player) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::int64_t> balances_;
  Observer observer_;
};

}  // namespace zx::server
