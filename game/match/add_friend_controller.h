#pragma once
// The match's small menu for one seat: opened by tapping a player's avatar, it offers to ask
// that player for friendship (unless they are already a friend) and to leave the match.

#include <string>

#include "platform/engine.h"

namespace zx {

class GameGUIController;

class AddFriendController : public Component {
 public:
  // Set in the layout.
  Ref<SceneObject> menuObject;  // the small menu
  GameGUIController* gui = nullptr;

  void showMenu();
  void hideMenu();
  // Asks the tapped player (the GUI's CurrentPlayerID) for friendship; hides the button once
  // the request went out.
  void AddFriend();
  void LeaveGame();
};

// Keeps the small menu's add-friend button for players who are not friends yet.
class CheckIfPlayerIsFriend : public Component {
 public:
  // Set in the layout.
  Ref<SceneObject> AddFriendButton;
  Ref<SceneObject> mainObject;  // the small menu panel

  // The match screen, whenever the small menu opens for `playerId`.
  void check(const std::string& playerId);
  // The add-friend button gone: the remaining buttons take its row.
  void hideAddFriend();

  void onCreate() override;

 private:
  std::string checking_;
};

}  // namespace zx
