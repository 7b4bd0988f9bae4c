/*
 * Forwards menu requests to functions stored in the current device's slot, so the menu needs no
 * link to the code behind them. A hook nobody installed is logged and otherwise ignored. Private
 * rooms take no hook and go straight to the online manager.
 */
#include "game/menu/menu_hooks.h"

#include <spdlog/spdlog.h>

#include "game/online/online_manager.h"
#include "platform/engine.h"

namespace zx::menu {

namespace {
void call(const std::function<void()>& hook, const char* what) {
  if (hook)
    hook();
  else
    spdlog::info("menu: {} asked for; not available in this build", what);
}
}  // namespace

// The hooks are kept per device, so installing one affects only the device that is current at that
// moment.
MenuHooks& MenuHooks::instance() { return currentDevice().slot<MenuHooks>(); }

void callShowInterstitial() { call(MenuHooks::instance().showInterstitial, "interstitial"); }
void callShowRewardedVideoForCoins() {
  call(MenuHooks::instance().showRewardedVideoForCoins, "rewarded video for coins");
}
void callOpenFortuneWheel() { call(MenuHooks::instance().openFortuneWheel, "fortune wheel"); }
void callOpenShop() { call(MenuHooks::instance().openShop, "shop"); }
void callOpenFriends() { call(MenuHooks::instance().openFriends, "friends window"); }
void callCreatePrivateRoom() {
  if (auto* online = online::OnlineManager::Instance(currentDevice()))
    online->CreatePrivateRoom();
  else
    spdlog::warn("menu: no online manager to create a private room");
}

}  // namespace zx::menu
