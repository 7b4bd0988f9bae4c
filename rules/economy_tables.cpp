/*
 * Maps a draw to a wheel sector by adding up weights, and looks up pack prices with a bounds
 * check.
 */
#include "rules/economy_tables.h"

namespace zx::rules {

int wheelTotalWeight() {
  int total = 0;
  for (const auto& s : kWheelSectors) total += s.weight;
  return total;
}

int wheelSectorFor(int r) {
  int sum = 0;
  for (std::size_t k = 0; k < kWheelSectors.size(); ++k) {
    sum += kWheelSectors[k].weight;
    // The weights start 100, 80: a draw of 100 gives sector 0, while 101 and 180 both give sector
    // 1.
    if (sum >= r) return static_cast<int>(k);
  }
  // Reached only by a draw above the total of 545.
  return 0;
}

namespace {
template <std::size_t N>
std::optional<std::int64_t> priceAt(const std::array<std::int64_t, N>& prices, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return std::nullopt;
  return prices[static_cast<std::size_t>(index)];
}
}  // namespace

std::optional<std::int64_t> chatPackPrice(int index) { return priceAt(kChatPackPrices, index); }
std::optional<std::int64_t> emojiPackPrice(int index) { return priceAt(kEmojiPackPrices, index); }

}  // namespace zx::rules
