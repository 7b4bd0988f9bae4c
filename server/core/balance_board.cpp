#include "server/core/balance_board.h"

namespace zx::server {

void BalanceBoard::set(const std::string& player, std::int64_t balance) {
  mirror(player, balance);
  if (observer_) observer_(player, balance);
}

void BalanceBoard::mirror(const std::string& player, std::int64_t balance) {
  std::lock_guard lock(mutex_);
  balances_[player] = balance;
}

std::optional<std::int64_t> BalanceBoard::balanceOf(const std::string& player) const {
  std::lock_guard lock(mutex_);
  auto it = balances_.find(player);
  if (it == balances_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zx::server
