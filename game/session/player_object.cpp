/*
 * Fills one seat's profile as soon as the seat is constructed. A bot id gets numbers drawn on the
 * spot, while another id starts a backend request whose answer replaces `data` later. Until then,
 * or if the request fails, the seat keeps the data it had.
 */
#include "game/session/player_object.h"

#include <spdlog/spdlog.h>

#include "game/session/device_backend.h"

namespace zx {

PlayerObject::PlayerObject(std::string name_, std::string id_, PictureRef avatar_)
    : name(std::move(name_)), avatar(std::move(avatar_)), id(std::move(id_)) {
  isActive = true;
  if (isBotId(id)) {
    isBot = true;
    inventBotProfile();
  } else {
    isBot = false;
    getPlayerDataRequest(id);
  }
}

// Draw order and ranges are shared by every device, so seeded runs invent the same profiles.
void PlayerObject::inventBotProfile() {
  Random& random = currentDevice().random();
  // The upper bound passed to range is exclusive, hence the + 1.
  auto draw = [&](int minInclusive, int maxInclusive) {
    return random.range(minInclusive, maxInclusive + 1);
  };
  // At least 500 games against at most 249 + 249 = 498 wins, so an invented player never has more
  // wins than games.
  const int gamesPlayed = draw(500, 999);
  const int twoPlayerWins = draw(1, 249);
  const int fourPlayerWins = draw(1, 249);
  // Multiples of 100, from 1000000 to 4999900.
  const int totalEarnings = 100 * draw(10000, 49999);
  const int coins = 100 * draw(1, 9999);
  UserData invented;
  invented[MyPlayerData::GamesPlayedKey].value = std::to_string(gamesPlayed);
  invented[MyPlayerData::TwoPlayerWinsKey].value = std::to_string(twoPlayerWins);
  invented[MyPlayerData::FourPlayerWinsKey].value = std::to_string(fourPlayerWins);
  invented[MyPlayerData::TotalEarningsKey].value = std::to_string(totalEarnings);
  invented[MyPlayerData::CoinsKey].value = std::to_string(coins);
  data = MyPlayerData(std::move(invented), false);
}

void PlayerObject::getPlayerDataRequest(const std::string& playerId) {
  // An empty id would read the local player's own data into this seat.
  if (playerId.empty()) {
    spdlog::warn("seat without a player id; no profile fetched");
    return;
  }
  Backend* backend = deviceBackend("getUserData");
  if (!backend) return;
  // The seat may be destroyed before the answer comes. The callback holds only a weak reference,
  // so it doesn't prolong the token's life and checks it before touching `this`.
  std::weak_ptr<char> alive = alive_;
  backend->getUserData(
      playerId,
      [this, alive](const UserData& received) {
        if (alive.expired()) return;
        data = MyPlayerData(received, false);
      },
      logBackendFailure("getUserData of a seat"));
}

}  // namespace zx
