// The advert controller, kept across screens, and the menu's ways into the economy's windows.
#include <algorithm>
#include <cstdint>

#include "game/config/coin_text.h"
#include "game/economy/ads_manager.h"
#include "game/scenes/economy_windows.h"
#include "rules/economy_tables.h"

namespace zx::scenes {

using economy::AdsManager;

// The root outlives screen changes, so a repeated call has to find the existing controller and
// return instead of making a second one.
void ensureAdsManager(Device& device) {
  if (AdsManager::instance(device)) return;
  auto& root = device.scene().create(AdsManager::ObjectName);
  root.keepAcrossScreens();
  root.add<AdsManager>();
}

namespace {
// Finds the window by name on the current screen or builds it. A found window that is already
// destroyed counts as missing, since showing it would be useless. Becoming the last sibling puts a
// reused window above anything added since it was last open.
SceneObject& windowOnScreen(Device& device, const char* name, SceneObject& (*build)(Device&)) {
  SceneObject* window = device.scene().find(name);
  if (!window || window->isDestroyed()) window = &build(device);
  window->setAsLastSibling();
  return *window;
}
}  // namespace

void openFortuneWheel(Device& device) {
  windowOnScreen(device, FortuneWheelWindowName, buildFortuneWheelWindow).setActive(true);
}

void openShop(Device& device, ShopTab tab) {
  SceneObject& window = windowOnScreen(device, ShopWindowName, buildShopWindow);
  // The tab is chosen while a new window is still hidden, so it first appears on the tab asked
  // for.
  selectShopTab(window, tab);
  window.setActive(true);
}

void showCoinsVideo(Device& device) {
  if (auto* ads = AdsManager::instance(device)) ads->showRewardedVideoForCoins();
}

void showInterstitial(Device& device) {
  if (auto* ads = AdsManager::instance(device)) ads->ShowInterstitial();
}

namespace {
// Starting from 0 makes an empty table give 0.
int64_t topWheelPrize() {
  int64_t top = 0;
  for (const auto& s : rules::kWheelSectors) top = std::max<int64_t>(top, s.coins);
  return top;
}
}  // namespace

std::vector<AdvertCard> houseAdvertCards() {
  return {
      // The top prize is the wheel's own table's; the free spin comes every six hours.
      {"advert_card_0", "A free spin every six hours",
       "Turn the fortune wheel and win up to " + coinText(topWheelPrize()) + " coins."},
      {"advert_card_1", "Four players, one table",
       "Play with friends on one phone: pass and play."},
      {"advert_card_2", "Say it with style", "New phrases and emoji in the shop."},
  };
}

}  // namespace zx::scenes
