#pragma once
// The balances the room service seats players by: a table takes only members whose coins
// cover its stake. The backend writes a player's balance after every booking and when it
// issues their realtime token (before they can reach a room); rooms read it on their own
// threads: the board locks itself. One entry per player seen since the start, a few dozen
// bytes each.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zx::server {

class BalanceBoard {
 public:
  void set(const std::string& player, std::int64_t balance);
  // Nullopt for a player the backend has not told of.
  std::optional<std::int64_t> balanceOf(const std::string& player) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::int64_t> balances_;
};

}  // namespace zx::server
