/*
 * Turns a press on a listed table into a computer game, a friend challenge or a public match,
 * storing table size and stake in GameManager before the start that relies on them.
 */
#include "game/menu/selected_table_button_clicked.h"

#include <spdlog/spdlog.h>

#include <string>

#include "game/match/offline_match.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/game_configuration_controller.h"
#include "game/menu/init_menu_script.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::menu {

void challengeFriend(const std::string& friendId, const std::string& text) {
  spdlog::info("menu: challenge to {} ({}) asked for; friend challenges are not available yet",
               friendId, text);
}

void SelectedTableButtonClicked::onStart() {
  Button* b = object().get<Button>();
  if (!b) return;
  // Handlers already on the button would run beside this one, so a single press could start two
  // actions.
  b->clearClickHandlers();
  Ref<SelectedTableButtonClicked> self = this;
  b->addClickHandler([self] {
    if (self) self->startGame();
  });
}

bool playAgainstComputer(Device& device, int seats, int fee) {
  auto& gm = GameManager::Instance();
  gm.GameScene = "GameScene";
  gm.requiredPlayers = seats;
  auto* online = online::OnlineManager::Instance(device);
  const bool atServer = online && online->loggedIn();
  // Coins matter only at the server: with 300 coins and a fee of 500 a logged-in player is
  // refused, while a game on the device goes ahead.
  if (atServer && gm.myPlayerData.GetCoins() < fee) {
    showNotEnoughCoins();
    return false;
  }
  gm.payoutCoins = fee;
  // A match already starting counts as success, so a second press does not load another.
  if (gm.gameSceneStarted) return true;
  if (atServer) {
    // The player takes one seat: a table of four needs three opponents.
    online->playAgainstComputer(seats - 1);
    return true;
  }
  // Every other seat gets a bot, as matchmaking fills empty seats; nothing is at stake.
  match::prepareOfflineMatch(seats - 1);
  gm.gameSceneStarted = true;
  device.screens().load(gm.GameScene);
  return true;
}

void SelectedTableButtonClicked::startGame() {
  auto& gm = GameManager::Instance();
  if (gm.offlineMode) {
    playAgainstComputer(device(), tableNumber, fee);
    return;
  }
  gm.GameScene = "GameScene";
  gm.requiredPlayers = tableNumber;
  // Exactly the fee is enough. A refused press leaves the stored table number and stake as they
  // were.
  if (gm.myPlayerData.GetCoins() < fee) return showNotEnoughCoins();
  auto* menu = InitMenuScript::Instance(device());
  if (gm.inviteFriendActivated) {
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
    if (menu) menu->backToMenuFromTableSelect();
    // With the default values the text is "500;2", the fee before the players.
    challengeFriend(gm.challengedFriendID, std::to_string(fee) + ";" + std::to_string(tableNumber));
    return;
  }
  gm.tableNumber = tableNumber;
  gm.payoutCoins = fee;
  if (auto* fb = FacebookManager::Instance(device())) fb->startRandomGame();
}

}  // namespace zx::menu
