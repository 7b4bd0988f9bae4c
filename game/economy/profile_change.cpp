/*
 * Compares the local profile's coins with a price; exactly enough is enough.
 */
#include "game/economy/profile_change.h"

#include "game/session/game_manager.h"

namespace zx::economy {

bool coinsCover(int price) {
  return price >= 0 && GameManager::Instance().myPlayerData.GetCoins() >= price;
}

}  // namespace zx::economy
