/*
 * Shows the player's coin balance when enabled and then polls it, so changes appear without anyone
 * notifying the text.
 */
#include "game/economy/coins_balance_text.h"

#include "game/config/coin_text.h"
#include "game/session/game_manager.h"

namespace zx::economy {

void CoinsBalanceText::onUpdate(float dt) {
  since_ += dt;
  if (since_ < Refresh) return;
  since_ = 0;
  show();
}

void CoinsBalanceText::show() {
  if (text) text->text = coinText(GameManager::Instance().myPlayerData.GetCoins());
}

}  // namespace zx::economy
