#pragma once
// The prices and prizes of the coin economy, read by the server that keeps the coins and by the
// screens that show them, so both always agree. Pure values and one draw; no I/O.

#include <array>
#include <cstdint>
#include <optional>

namespace zx::rules {

struct WheelSector {
  std::int64_t coins;  // paid when the wheel stops here
  int weight;          // chance in the draw
};

// In wheel order: sector k comes to rest at (360 / n) * (k + 1) degrees.
inline constexpr std::array<WheelSector, 8> kWheelSectors{{
    {100, 100},
    {500, 80},
    {200, 100},
    {1000, 40},
    {300, 100},
    {2000, 20},
    {400, 100},
    {5000, 5},
}};
inline constexpr std::int64_t kWheelSpinCost = 1000;
// Spins one free-spin period allows beside the free one: the wheel offers paid spins while its
// count is at most 1 and video spins while it is at most 4.
inline constexpr int kWheelPaidSpinsPerPeriod = 2;
inline constexpr int kWheelVideoSpinsPerPeriod = 5;
inline constexpr std::int64_t kAdvertCoins = 200;
inline constexpr std::int64_t kInitialCoinsGuest = 5000;
inline constexpr std::int64_t kInitialCoinsSocial = 20000;
inline constexpr std::int64_t kLinkRewardCoins = 15000;
inline constexpr std::int64_t kNamePhraseCoins = 1000000;
inline constexpr std::array<std::int64_t, 6> kChatPackPrices{1000,  5000,   10000,
                                                             50000, 100000, 250000};
inline constexpr std::array<std::int64_t, 5> kEmojiPackPrices{1000, 5000, 10000, 50000, 100000};

int wheelTotalWeight();
// The sector a draw r (1 <= r < total weight) lands on: the first whose running sum of weights
// reaches r. Since r never equals the total, the last sector wins one draw fewer than its weight.
int wheelSectorFor(int r);

// A pack's price; nullopt for an index no pack has.
std::optional<std::int64_t> chatPackPrice(int index);
std::optional<std::int64_t> emojiPackPrice(int index);

}  // namespace zx::rules
