#include "game/scenes/screens.h"

#include "game/session/sound_setting.h"

namespace zx::scenes {

namespace {

// The stored sound setting is in force before anything of the screen can play.
template <void (*Build)(Device&)>
void withSoundSetting(Device& device) {
  applySoundSetting(device);
  Build(device);
}

}  // namespace

void registerAllScreens(Device& device) {
  auto& screens = device.screens();
  screens.registerScreen("Offline_Menu", withSoundSetting<buildOfflineMenuScreen>);
  screens.registerScreen("Ludo", withSoundSetting<buildLudoScreen>);
  screens.registerScreen("GameScene", withSoundSetting<buildGameScreen>);
  screens.registerScreen("LoginSplash", withSoundSetting<buildLoginScreen>);
  screens.registerScreen("MenuScene", withSoundSetting<buildMenuScreen>);
}

}  // namespace zx::scenes
