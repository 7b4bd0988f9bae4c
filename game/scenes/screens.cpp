#include "game/scenes/screens.h"

namespace zx::scenes {

void registerAllScreens(Device& device) {
  auto& screens = device.screens();
  screens.registerScreen("Offline_Menu", buildOfflineMenuScreen);
  screens.registerScreen("Ludo", buildLudoScreen);
  screens.registerScreen("GameScene", buildGameScreen);
  screens.registerScreen("LoginSplash", [](Device& d) { buildPlaceholderScreen(d, "LoginSplash"); });
  screens.registerScreen("MenuScene", [](Device& d) { buildPlaceholderScreen(d, "MenuScene"); });
}

// The login and menu screens come later; an empty canvas keeps the screen flow whole.
void buildPlaceholderScreen(Device& device, const std::string& name) {
  auto& root = device.scene().create(name + "Canvas");
  root.setSize({1080, 1920});
}

}  // namespace zx::scenes
