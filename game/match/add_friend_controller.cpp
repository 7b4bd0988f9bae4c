#include "game/match/add_friend_controller.h"

#include <spdlog/spdlog.h>

#include "game/match/game_gui_controller.h"
#include "game/session/game_manager.h"
#include "game/session/player_object.h"
#include "platform/backend.h"
#include "platform/room.h"
#include "rules/match_commands.h"

namespace zx {

void AddFriendController::showMenu() {
  if (menuObject) menuObject->setActive(true);
}

void AddFriendController::hideMenu() {
  if (menuObject) menuObject->setActive(false);
}

void AddFriendController::AddFriend() {
  hideMenu();
  if (!gui) return;
  // Announced to the room, as the friends buttons do; no device acts on it.
  if (RoomClient* r = device().service<RoomClient>();
      r && r->inRoom() && !GameManager::Instance().offlineMode)
    r->raiseEvent(rules::code(rules::EventCode::FriendButtonPressed), int32_t{1});
  gui->AddFriendButtonClick([](bool sent) {
    if (!sent) return;
    if (auto* check = controllerOf<CheckIfPlayerIsFriend>(GameManager::Instance().smallMenu))
      check->hideAddFriend();
  });
}

void AddFriendController::LeaveGame() {
  hideMenu();
  if (gui) gui->LeaveGame(false);
}

// The layout sets the button after adding this component, so the button is registered when the
// menu first opens.
void CheckIfPlayerIsFriend::onCreate() { GameManager::Instance().smallMenu = &object(); }

void CheckIfPlayerIsFriend::hideAddFriend() {
  if (AddFriendButton) AddFriendButton->setActive(false);
}

void CheckIfPlayerIsFriend::check(const std::string& playerId) {
  checking_ = playerId;
  auto& gm = GameManager::Instance();
  gm.friendButtonMenu = AddFriendButton.get();
  if (gm.offlineMode) return hideAddFriend();
  if (AddFriendButton) AddFriendButton->setActive(true);
  // Bots look like guests who may be asked; there is no list to look them up in.
  if (PlayerObject::isBotId(playerId)) return;
  Backend* b = device().service<Backend>();
  if (!b) return;
  Ref<CheckIfPlayerIsFriend> self = this;
  b->getFriendsList(
      [self, playerId](const std::vector<FriendInfo>& friends) {
        // The menu may have been opened for another player meanwhile.
        if (!self || self->checking_ != playerId) return;
        for (const auto& f : friends)
          if (f.playerId == playerId) return self->hideAddFriend();
      },
      [](const BackendError& e) {
        // The button stays: asking twice does no harm.
        spdlog::info("match: friends list for the small menu failed: {}", e.message);
      });
}

}  // namespace zx
