#pragma once
// What the player is told when a match ends with its room connection: how the connection
// ended and what the server booked for the match, as far as this device knows. The server
// settles a match its members left by the places it saw (a shutdown leaves it too), so the
// balance it answers is the only word on a prize.

#include <cstdint>
#include <optional>
#include <string>

namespace zx::online {

struct MatchLoss {
  bool closedByServer = false;  // the server ended the connection (else it was lost)
  int64_t stake = 0;
  int64_t coinsAfterStake = -1;  // the balance shown once the stake was paid; -1 unknown
};

// `coinsNow`: the balance the server answers now; nullopt when it could not be asked.
std::string matchLostText(const MatchLoss& loss, std::optional<int64_t> coinsNow);

}  // namespace zx::online
