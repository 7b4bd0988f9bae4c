/*
 * Opens one economy window or the chat once a given screen has settled. openWindowWhenReady() adds
 * a component that survives screen changes, counts updates on the wanted screen and then retries
 * every update until something opens or it gives up.
 */
#include "apps/zandorix/open_window.h"

#include <spdlog/spdlog.h>

#include "game/economy/ads_manager.h"
#include "game/scenes/economy_windows.h"

namespace zx::app {

namespace {

using economy::AdsManager;

// Waits for its screen to settle (and an advert to load), opens the window once, then goes.
class WindowOpener : public Component {
 public:
  std::string window, screen;
  void onUpdate(float dt) override {
    waited_ += dt;
    if (device().screens().current() != screen) {
      onScreen_ = 0;
      return;
    }
    if (++onScreen_ < 3) return;
    if (!tryOpen()) {
      // The minute runs from the opener's first update and includes time spent on other screens,
      // such as a login.
      if (waited_ > 60) {
        spdlog::warn("--open {}: nothing to show after a minute", window);
        object().destroy();
      }
      return;
    }
    spdlog::info("--open {}: shown", window);
    object().destroy();
  }

 private:
  // False means "not yet" and leads to another try on the next update: an advert may still be
  // loading, or the chat button may not take a press yet.
  bool tryOpen() {
    Device& d = device();
    if (window == "wheel") return scenes::openFortuneWheel(d), true;
    if (window == "shop") return scenes::openShop(d, scenes::ShopTab::Chat), true;
    if (window == "emoji-shop") return scenes::openShop(d, scenes::ShopTab::Emoji), true;
    if (window == "chat") {
      SceneObject* chat = d.scene().find("ChatButton");
      Button* b = chat ? chat->get<Button>() : nullptr;
      return b && b->press();
    }
    AdsManager* ads = AdsManager::instance(d);
    if (!ads) return false;
    if (window == "interstitial" && ads->IsInterstitialAvailable())
      return ads->ShowInterstitial(), true;
    if (window == "video" && ads->IsRewardedVideoAvailable())
      return ads->showRewardedVideoForCoins(), true;
    return false;
  }
  float waited_ = 0;
  int onScreen_ = 0;
};

}  // namespace

// Each name here needs its branch in tryOpen(); without one the opener would only wait and then
// warn.
bool isKnownWindow(const std::string& name) {
  return name == "wheel" || name == "shop" || name == "emoji-shop" || name == "interstitial" ||
         name == "video" || name == "chat";
}

void openWindowWhenReady(Device& device, const std::string& name, const std::string& screen) {
  auto& root = device.scene().create("OpenWindow");
  root.keepAcrossScreens();
  auto& opener = root.add<WindowOpener>();
  opener.window = name;
  opener.screen = screen;
}

}  // namespace zx::app
