// The menu's ways into the economy: its hooks open the wheel and the shop, show the adverts, and
// the economy's messages (a price not covered, a refused purchase) use the menu's dialog. The
// economy's windows close on the back key through their own close buttons, so the wheel is
// never put away while it turns.
#include "game/economy/message_dialog.h"
#include "game/menu/back_key_actions.h"
#include "game/menu/init_menu_script.h"
#include "game/menu/menu_hooks.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/menu_layout.h"

namespace zx::scenes::menu_layout {

namespace {

// The window's close button, pressed as a tap would (it may refuse, e.g. while the wheel turns).
void closeOnBack(Device& device, const char* windowName, const char* closeButton) {
  SceneObject* window = device.scene().find(windowName);
  if (!window || window->get<menu::CloseOnBack>()) return;
  Ref<SceneObject> w = window;
  window->add<menu::CloseOnBack>().close = [w, closeButton] {
    if (!w) return;
    if (SceneObject* b = w->findDescendant(closeButton))
      if (Button* button = b->get<Button>()) button->press();
  };
}

}  // namespace

void connectEconomy(Device& device) {
  auto& hooks = menu::MenuHooks::instance();
  Device* d = &device;
  hooks.showInterstitial = [d] { showInterstitial(*d); };
  hooks.showRewardedVideoForCoins = [d] { showCoinsVideo(*d); };
  hooks.openFortuneWheel = [d] {
    openFortuneWheel(*d);
    closeOnBack(*d, FortuneWheelWindowName, "CloseWheel");
  };
  hooks.openShop = [d] {
    openShop(*d, ShopTab::Chat);
    closeOnBack(*d, ShopWindowName, "CloseShop");
  };
  economy::setMessageDialog([d](const std::string& text) {
    if (auto* menu = menu::InitMenuScript::Instance(*d)) menu->showMessage(text);
  });
}

}  // namespace zx::scenes::menu_layout
