/*
 * Stores each player's last told balance in one map under a mutex, so threads can read it safely
 * side by side. set() writes through mirror() and then tells the observer; mirror() alone does
 * not, so a balance booked on another node is not announced again. Writes and releases also sweep
 * out idle entries, which a hold() count prevents.
 */
#include "server/core/balance_board.h"

namespace zx::server {

namespace {
constexpr std::int64_t kSweepEverySeconds = 60;
}

BalanceBoard::BalanceBoard(NowFn now, std::int64_t keepSeconds)
    : now_(std::move(now)), keepSeconds_(keepSeconds) {}

void BalanceBoard::set(const std::string& player, std::int64_t balance) {
  mirror(player, balance);
  if (observer_) observer_(player, balance);
}

void BalanceBoard::mirror(const std::string& player, std::int64_t balance) {
  const std::int64_t now = now_ ? now_() : 0;
  std::lock_guard lock(mutex_);
  Entry& e = entries_[player];
  e.balance = balance;
  e.writtenAt = now;
  e.known = true;
  forgetIdle(now);
}

std::optional<std::int64_t> BalanceBoard::balanceOf(const std::string& player) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(player);
  if (it == entries_.end() || !it->second.known) return std::nullopt;
  return it->second.balance;
}

void BalanceBoard::hold(const std::string& player) {
  std::lock_guard lock(mutex_);
  ++entries_[player].connections;
}

void BalanceBoard::release(const std::string& player) {
  const std::int64_t now = now_ ? now_() : 0;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(player);
  if (it == entries_.end()) return;
  if (it->second.connections > 0) --it->second.connections;
  // A hold without a written balance leaves nothing to keep, so the last release removes it
  // without waiting for a sweep.
  if (it->second.connections == 0 && !it->second.known) entries_.erase(it);
  forgetIdle(now);
}

std::size_t BalanceBoard::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void BalanceBoard::forgetIdle(std::int64_t now) {
  if (!now_ || now - lastSweep_ < kSweepEverySeconds) return;
  lastSweep_ = now;
  std::erase_if(entries_, [&](const auto& e) {
    // With keepSeconds 86400, an unheld entry written at 1000 survives a sweep at 87400; one at
    // 87401 drops it.
    return e.second.connections == 0 && now - e.second.writtenAt > keepSeconds_;
  });
}

}  // namespace zx::server
