#include "game/menu/update_coins_frame_value.h"

#include "game/config/coin_text.h"
#include "game/session/game_manager.h"

namespace zx::menu {

void UpdateCoinsFrameValue::onCreate() {
  if (!text) text = object().get<Text>();
}

// The balance shows from the first frame; then it is compared every 0.2 s.
void UpdateCoinsFrameValue::onStart() { CheckAndUpdateValue(); }

void UpdateCoinsFrameValue::onUpdate(float dt) {
  sinceCheck_ += dt;
  if (sinceCheck_ + 1e-4f < Interval) return;
  sinceCheck_ = 0;
  CheckAndUpdateValue();
}

void UpdateCoinsFrameValue::CheckAndUpdateValue() {
  const int coins = GameManager::Instance().myPlayerData.GetCoins();
  if (shownOnce_ && coins == currentValue) return;
  shownOnce_ = true;
  currentValue = coins;
  if (text) text->text = coinText(coins);
}

}  // namespace zx::menu
