/*
 * Turns menu presses into a stored player count and a screen change, or into a login attempt.
 */
#include "game/offline/main_menu_script.h"

#include "game/offline/online_login_link.h"
#include "game/offline/sound_manager_script.h"

namespace zx::offline {

int& MainMenuScript::howManyPlayers(Device& device) { return device.slot<PlayerCount>().value; }

void MainMenuScript::choosePlayers(int players) {
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  // Stored before the load, so the count is in place when the next screen asks for it.
  howManyPlayers(device()) = players;
  device().screens().load("Ludo");
}

void MainMenuScript::OnlineMode() {
  if (loadingObj) loadingObj->setActive(true);
  // The callback holds this reference and not `this`, since the menu may be gone when the login
  // answers.
  Ref<SceneObject> loading = loadingObj;
  startOnlineLogin(device(), [loading](bool success) {
    // On success the login flow moves on by itself.
    if (!success && loading) loading->setActive(false);
  });
}

void MainMenuScript::quit() {
  SoundManagerScript::play(SoundManagerScript::buttonAudioSource(device()));
  device().screens().load("LoginSplash");
}

}  // namespace zx::offline
