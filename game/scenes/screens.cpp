/*
 * Ties each screen name to its builder function; a screen is opened by the exact string registered
 * here.
 */
#include "game/scenes/screens.h"

namespace zx::scenes {

void registerAllScreens(Device& device) {
  auto& screens = device.screens();
  screens.registerScreen("Offline_Menu", buildOfflineMenuScreen);
  screens.registerScreen("Ludo", buildLudoScreen);
  screens.registerScreen("GameScene", buildGameScreen);
  screens.registerScreen("LoginSplash", buildLoginScreen);
  screens.registerScreen("MenuScene", buildMenuScreen);
}

}  // namespace zx::scenes
