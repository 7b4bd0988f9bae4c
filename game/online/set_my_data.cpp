/*
 * Registers its own object in GameManager on creation, and Instance finds the component again
 * through that entry. MatchPlayer copies the player's picture and name from GameManager, then
 * hands over to the ControlAvatars screen.
 */
#include "game/online/set_my_data.h"

#include "game/online/control_avatars.h"
#include "game/session/game_manager.h"

namespace zx::online {

SetMyData* SetMyData::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<SetMyData>(GameManager::Instance().matchPlayerObject);
}

void SetMyData::onCreate() { GameManager::Instance().matchPlayerObject = &object(); }

void SetMyData::MatchPlayer() {
  auto& gm = GameManager::Instance();
  // Without a stored picture the image keeps what it already shows.
  if (auto* image = avatar.get(); image && gm.avatarMy) image->picture = gm.avatarMy;
  if (auto* text = name.get()) text->text = gm.nameMy;
  ControlAvatars* screen = controlAvatars.get();
  if (!screen) screen = ControlAvatars::Instance(device());
  if (screen) screen->reset();
}

void SetMyData::setBackButton(bool active) {
  if (auto* back = backButton.get()) back->setActive(active);
}

}  // namespace zx::online
