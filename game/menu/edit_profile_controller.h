#pragma once
// The profile editor: the name and the avatar, chosen among the built-in pictures and, after a
// social login, the social network's picture. Save checks the name by the player-name rule,
// shows the change at once and sets it back when the backend refuses it.

#include <functional>
#include <string>
#include <vector>

#include "game/menu/player_info_controller.h"
#include "platform/engine.h"

namespace zx::menu {

// One avatar button of the editor's grid: the picture and its border.
class ProfilePictureController : public Component {
 public:
  Ref<Image> picture;
  Ref<Image> frame;
};

class EditProfileController : public Component {
 public:
  static constexpr Color Chosen = Color::rgb(0x2FD158);
  static constexpr Color NotChosen = Color::rgb(0xFFFFFF);

  // Set by the layout.
  Ref<TextInput> changeName;
  Ref<SceneObject> gridView;
  // The template: makes one avatar button under the grid.
  std::function<ProfilePictureController&(SceneObject& grid, const std::string& name)>
      makeAvatarButton;
  Ref<Text> PlayerNameMain;
  Ref<Image> PlayerAvatarMain;
  Ref<Text> nameRuleText;  // shown when the typed name breaks the rule
  // The information window the editor opens from: it shows the saved (or restored) profile.
  Ref<PlayerInfoController> playerInfo;

  std::string avatarIndex;  // a decimal index, or "fb"
  std::vector<Ref<Image>> buttons;

  void ClickButton(const std::string& index, Image* border);
  void Save();
  void Close();

  void onEnable() override;

 private:
  void fillGrid();
  void addAvatarButton(const std::string& index, PictureRef picture);
  PictureRef pictureOf(const std::string& index) const;
  void showInInformationWindow();
};

}  // namespace zx::menu
