#pragma once
// The offline menu's controller: picks the number of players for the board, or leaves for the
// online game or the login screen. Its operations are bound to the menu's buttons.

#include "platform/engine.h"

namespace zx::offline {

class MainMenuScript : public Component {
 public:
  // The loading indicator, shown while the online button waits for the login.
  SceneObject* loadingObj = nullptr;

  // 2, 3 or 4; 0 until a mode has been chosen. Per device, kept across screen changes.
  static int& howManyPlayers(Device& device = currentDevice());

  void two_player() { choosePlayers(2); }
  void three_player() { choosePlayers(3); }
  void four_player() { choosePlayers(4); }
  void OnlineMode();
  void quit();

 private:
  struct PlayerCount {
    int value = 0;
  };
  void choosePlayers(int players);
};

}  // namespace zx::offline
