#pragma once
// The balances the room service seats players by: a table takes only members whose coins
// cover its stake. The backend writes a player's balance after every booking and when it
// issues their realtime token (before they can reach a room); rooms read it on their own
// threads: the board locks itself.
//
// A player can reach a room only with a realtime token, issued at most one token lifetime ago
// (and the board written then, on every node), or through a room connection that is still
// open. So an entry is kept while its player holds a room connection here (hold/release) or
// was written within `keepSeconds`; older ones are forgotten, and the board holds about one
// entry per player of the last token lifetime, a few dozen bytes each.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/core/connection.h"

namespace zx::server {

class BalanceBoard {
 public:
  using Observer = std::function<void(const std::string& player, std::int64_t balance)>;
  // Without a clock nothing is ever forgotten.
  explicit BalanceBoard(NowFn now = {}, std::int64_t keepSeconds = 86400);

  // Told of every set() (not of mirror()), outside the lock; before the threads start.
  void observe(Observer observer) { observer_ = std::move(observer); }
  void set(const std::string& player, std::int64_t balance);
  // A balance another node booked (server/cluster).
  void mirror(const std::string& player, std::int64_t balance);
  // Nullopt for a player the backend has not told of (or whose entry was forgotten).
  std::optional<std::int64_t> balanceOf(const std::string& player) const;
  // The room service, when a connection of `player` is authenticated and when it closes: the
  // entry stays while any is open.
  void hold(const std::string& player);
  void release(const std::string& player);
  std::size_t size() const;

 private:
  struct Entry {
    std::int64_t balance = 0;
    std::int64_t writtenAt = 0;
    int connections = 0;
    bool known = false;  // a hold alone knows no balance
  };
  // Forgets what no connection holds and nobody wrote within keepSeconds; at most once a
  // minute, so that a write costs O(1) on average.
  void forgetIdle(std::int64_t now);

  NowFn now_;
  std::int64_t keepSeconds_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::int64_t lastSweep_ = 0;
  Observer observer_;
};

}  // namespace zx::server
