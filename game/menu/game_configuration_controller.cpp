/*
 * Runs the screen where a game's mode and stake are chosen, and starts the game. The choices go
 * straight into the session as they are made, so startGame reads them from there. currentBidIndex
 * is the screen's own state, and UpdateBid turns it into the label, the session's stake and the
 * state of the two buttons. Showing the screen sets the defaults; hiding it resets the widgets but
 * not the session's stake.
 */
#include "game/menu/game_configuration_controller.h"

#include <spdlog/spdlog.h>

#include "game/config/static_strings.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/init_menu_script.h"
#include "game/menu/menu_hooks.h"
#include "game/online/match_finding.h"
#include "game/session/game_manager.h"

namespace zx::menu {

// The menu's message is preferred; the session's dialog is the fallback on screens without a menu.
void showNotEnoughCoins() {
  if (auto* menu = InitMenuScript::Instance(currentDevice()))
    return menu->showMessage(kNotEnoughCoinsMessage);
  if (auto* d = GameManager::Instance().dialog.get()) d->setActive(true);
}

void GameConfigurationController::onCreate() {
  // The order is that of the toggles: toggle i selects modes[i].
  modes = {MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master};
}

// One handler per toggle for the screen's life, attached at the first showing (the layout sets
// the toggles after adding this controller); it acts only while the screen is shown.
void GameConfigurationController::attachToggleHandlers() {
  // With no first toggle yet, the flag stays false and the next showing tries again.
  if (handlersAttached_ || !Toggles[0]) return;
  handlersAttached_ = true;
  for (size_t i = 0; i < Toggles.size(); ++i) {
    if (!Toggles[i]) continue;
    Ref<GameConfigurationController> self = this;
    Toggles[i]->addValueChangedHandler([self, i](bool on) {
      if (!self || !self->listening_) return;
      self->keepOneToggleOn(i, on);
      self->ChangeGameMode(on, self->modes[i]);
    });
  }
}

void GameConfigurationController::onEnable() {
  attachToggleHandlers();
  // Set before the toggle is touched below, so that its handler is already listening.
  listening_ = true;
  currentBidIndex = 0;
  UpdateBid(true);
  if (Toggles[0]) Toggles[0]->setIsOn(true);
  auto& gm = GameManager::Instance();
  // Written directly, so the starting mode does not depend on the toggle reporting a change.
  gm.mode = MyGameMode::Classic;
  const char* title = "Two Players";
  if (gm.type == MyGameType::Private) title = "Private Room";
  if (gm.type == MyGameType::FourPlayer) title = "Four Players";
  if (TitleText) TitleText->text = title;
  if (privateRoomJoin) privateRoomJoin->setActive(gm.type == MyGameType::Private);
}

void GameConfigurationController::onDisable() {
  listening_ = false;
  if (privateRoomJoin) privateRoomJoin->setActive(false);
  currentBidIndex = 0;
  // False keeps payoutCoins: the screen may be closing because a game was started, and that game
  // still needs its stake.
  UpdateBid(false);
  for (size_t i = 0; i < Toggles.size(); ++i)
    if (Toggles[i]) Toggles[i]->setIsOnWithoutNotify(i == 0);
}

// The three toggles work as one choice: turning one on turns the others off, and the chosen one
// cannot be turned off by a second tap.
void GameConfigurationController::keepOneToggleOn(size_t changed, bool on) {
  if (!on) {
    // Put back without a notification, or the handler would be called again from inside itself.
    if (Toggles[changed]) Toggles[changed]->setIsOnWithoutNotify(true);
    return;
  }
  for (size_t k = 0; k < Toggles.size(); ++k)
    if (k != changed && Toggles[k]) Toggles[k]->setIsOnWithoutNotify(false);
}

void GameConfigurationController::ChangeGameMode(bool isActive, MyGameMode mode) {
  // The off case is ignored, so tapping the chosen toggle again leaves the mode alone.
  if (isActive) GameManager::Instance().mode = mode;
}

void GameConfigurationController::UpdateBid(bool changeBidInGM) {
  if (bidText) bidText->text = StaticStrings::bidValuesStrings[currentBidIndex];
  if (changeBidInGM)
    GameManager::Instance().payoutCoins = StaticStrings::bidValues[currentBidIndex];
  if (MinusButton) MinusButton->interactable = currentBidIndex != 0;
  if (PlusButton) PlusButton->interactable = nextBidCovered();
}

// "+" stops at the highest stake the coins cover (the smallest stays offered: PLAY then says
// what is missing).
bool GameConfigurationController::nextBidCovered() const {
  // Comes first because the line below reads one entry further on. The coins need only equal the
  // next stake: if that is 500, then 500 coins allow the step and 499 do not.
  if (currentBidIndex >= LastBidIndex) return false;
  return GameManager::Instance().myPlayerData.GetCoins() >=
         StaticStrings::bidValues[static_cast<size_t>(currentBidIndex) + 1];
}

void GameConfigurationController::IncreaseBid() {
  // Checked here as well as on the button, so a call from elsewhere cannot pass the limit either.
  if (!nextBidCovered()) return;
  ++currentBidIndex;
  UpdateBid(true);
}

void GameConfigurationController::DecreaseBid() {
  if (currentBidIndex - 1 < 0) return;
  --currentBidIndex;
  UpdateBid(true);
}

void GameConfigurationController::startGame() {
  auto& gm = GameManager::Instance();
  // Coins equal to the stake are enough. The check covers private rooms too, as it comes before
  // the split.
  if (gm.myPlayerData.GetCoins() < gm.payoutCoins) return showNotEnoughCoins();
  if (gm.type != MyGameType::Private) {
    if (auto* fb = FacebookManager::Instance(device())) fb->startRandomGame();
    return;
  }
  // A player who joins by ID enters a room that exists, so none is created; both cases then go to
  // the match-finding screen.
  if (!gm.JoinedByID) callCreatePrivateRoom();
  online::ensureMatchFinding(device()).MatchPlayer();
}

void GameConfigurationController::setCreatedPrivateRoom() {
  // Clears the joining mark, so the next private start creates a room.
  GameManager::Instance().JoinedByID = false;
}

void GameConfigurationController::HideThisScreen() { object().setActive(false); }

}  // namespace zx::menu
