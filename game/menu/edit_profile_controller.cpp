/*
 * Lets the player pick a name and an avatar and saves both. Opening the editor loads the stored
 * choice into avatarIndex, taps on the grid change only that field, and Save sends it with the
 * name. The save is optimistic: session and screen take the new values at once, while a callback
 * holds the old ones in case the backend refuses. Avatars travel as text indexes and become
 * pictures only when shown.
 */
#include "game/menu/edit_profile_controller.h"

#include <spdlog/spdlog.h>

#include "game/menu/init_menu_script.h"
#include "rules/text_rules.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"

namespace zx::menu {

// Each time the editor opens: the stored choice and name, and the grid made once.
void EditProfileController::onEnable() {
  if (!changeName || !gridView) return;
  auto& gm = GameManager::Instance();
  avatarIndex = gm.myPlayerData.GetAvatarIndex();
  changeName->text = gm.nameMy;
  if (nameRuleText) nameRuleText->object().setActive(false);
  // The choice and name are read before this, because addAvatarButton compares each index with
  // avatarIndex to colour its border.
  if (buttons.empty()) fillGrid();
  for (size_t k = 0; k < buttons.size(); ++k) {
    if (!buttons[k]) continue;
    // The index is worked out from the position: with a social picture, position 0 is "fb" and
    // position 3 is built-in 2; without one, position 3 is built-in 3.
    const std::string index =
        gm.facebookAvatar
            ? (k == 0 ? std::string(MyPlayerData::FacebookAvatarIndex) : std::to_string(k - 1))
            : std::to_string(k);
    buttons[k]->tint = index == avatarIndex ? Chosen : NotChosen;
  }
}

void EditProfileController::fillGrid() {
  auto& gm = GameManager::Instance();
  // The social picture goes in first, which is the order onEnable counts on when it turns
  // positions into indexes.
  if (gm.facebookAvatar) addAvatarButton(MyPlayerData::FacebookAvatarIndex, gm.facebookAvatar);
  auto* vars = StaticGameVariablesController::find();
  if (!vars) return;
  for (size_t i = 0; i < vars->avatars.size(); ++i)
    addAvatarButton(std::to_string(i), vars->avatars[i]);
}

void EditProfileController::addAvatarButton(const std::string& index, PictureRef picture) {
  if (!makeAvatarButton) return;
  ProfilePictureController& b = makeAvatarButton(*gridView, "Avatar_" + index);
  if (b.picture) b.picture->picture = std::move(picture);
  Image* border = b.frame.get();
  if (border) border->tint = index == avatarIndex ? Chosen : NotChosen;
  // A missing border is stored too, so that positions in the list keep matching the avatars.
  buttons.push_back(border);
  if (Button* press = b.object().get<Button>()) {
    Ref<EditProfileController> self = this;
    Ref<Image> frame = border;
    press->addClickHandler([self, index, frame] {
      if (self) self->ClickButton(index, frame.get());
    });
  }
}

// Changes only the editor's own state; closing without Save drops the choice, as the next opening
// reads the stored one again.
void EditProfileController::ClickButton(const std::string& index, Image* border) {
  avatarIndex = index;
  for (auto& b : buttons)
    if (b) b->tint = NotChosen;
  if (border) border->tint = Chosen;
}

// Gives null for text that is not a number and for an index outside the list: with 10 avatars "9"
// is the last that works. "fb" gives the session's social picture, which may be null as well.
PictureRef EditProfileController::pictureOf(const std::string& index) const {
  auto& gm = GameManager::Instance();
  if (index == MyPlayerData::FacebookAvatarIndex) return gm.facebookAvatar;
  auto* vars = StaticGameVariablesController::find();
  auto n = parseProfileInt(index);
  if (!vars || !n || *n < 0 || static_cast<size_t>(*n) >= vars->avatars.size()) return nullptr;
  return vars->avatars[static_cast<size_t>(*n)];
}

void EditProfileController::Save() {
  auto name = rules::acceptedPlayerName(changeName ? changeName->text : std::string());
  if (!name) {
    if (nameRuleText) nameRuleText->object().setActive(true);
    return;
  }
  // The grid offers only what exists; without the social picture "fb" keeps the old choice.
  if (avatarIndex == MyPlayerData::FacebookAvatarIndex && !GameManager::Instance().facebookAvatar) {
    spdlog::warn("profile editor: no social picture; the avatar is kept");
    avatarIndex = GameManager::Instance().myPlayerData.GetAvatarIndex();
  }
  PictureRef chosen = pictureOf(avatarIndex);
  auto& gm = GameManager::Instance();
  // The old values are copied before anything below overwrites them; the callback has no other
  // source to restore from.
  const std::string oldName = gm.nameMy;
  const PictureRef oldAvatar = gm.avatarMy;
  Device* dev = &device();
  Ref<EditProfileController> self = this;
  gm.myPlayerData.UpdateUserDataOrRollBack(
      {{MyPlayerData::AvatarIndexKey, avatarIndex}, {MyPlayerData::PlayerName, *name}},
      [dev, self, oldName, oldAvatar](const BackendError&) {
        // The answer can come when another device is current, and GameManager::Instance() takes no
        // device, so the scope selects the right session first.
        DeviceScope scope(*dev);
        auto& gm = GameManager::Instance();
        // The session is restored even when the editor is gone; only the widgets depend on self.
        gm.nameMy = oldName;
        gm.avatarMy = oldAvatar;
        if (self && self->PlayerNameMain) self->PlayerNameMain->text = oldName;
        if (self && self->PlayerAvatarMain) self->PlayerAvatarMain->picture = oldAvatar;
        if (self) self->showInInformationWindow();
        if (auto* menu = InitMenuScript::Instance(*dev))
          menu->showMessage("Your profile could not be saved. Please try again later.");
      });
  if (PlayerNameMain) PlayerNameMain->text = *name;
  gm.nameMy = *name;
  // With no picture for the index, the one on show and in the session stays.
  if (chosen) {
    if (PlayerAvatarMain) PlayerAvatarMain->picture = chosen;
    gm.avatarMy = chosen;
  }
  showInInformationWindow();
  Close();
}

// Redraws the information window only while it is open on index 0; a window showing another index
// is left alone.
void EditProfileController::showInInformationWindow() {
  PlayerInfoController* info = playerInfo.get();
  if (!info || info->index != 0 || !info->window || !info->window->activeSelf()) return;
  info->ShowPlayerInfo(0);
}

void EditProfileController::Close() { object().setActive(false); }

}  // namespace zx::menu
