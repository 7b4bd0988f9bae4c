/*
 * Turns a typed room code into a join attempt and deals with either outcome. The text in the field
 * decides whether the join button works; pressing it swaps the dialog for the matchmaking screen
 * and asks the online manager for the room. The joining_ flag marks that attempt, so the room
 * callbacks pass over joins that were begun elsewhere.
 */
#include "game/friends/enter_private_code_dialog_controller.h"

#include <spdlog/spdlog.h>

#include "game/friends/chat_service_listener.h"
#include "game/friends/friends_dialog_refs.h"
#include "game/online/invitation_message.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::friends {

namespace {
struct Slot {
  Ref<EnterPrivateCodeDialogController> controller;
};
}  // namespace

EnterPrivateCodeDialogController* EnterPrivateCodeDialogController::Instance(Device& device) {
  return device.slot<Slot>().controller.get();
}

void EnterPrivateCodeDialogController::onCreate() {
  device().slot<Slot>().controller = this;
  if (auto* r = device().service<RoomClient>()) r->addListener(*this);
}

void EnterPrivateCodeDialogController::onDestroy() {
  if (auto* r = device().service<RoomClient>()) r->removeListener(*this);
}

void EnterPrivateCodeDialogController::open() {
  if (inputField) inputField->text.clear();
  if (confirmationText) confirmationText->setActive(false);
  if (joinButton) joinButton->interactable = false;
  hide(failedDialog);
  showOnTop(dialog);
}

void EnterPrivateCodeDialogController::close() { hide(dialog); }

void EnterPrivateCodeDialogController::onValueChanged() {
  const bool code = inputField && online::isRoomCode(inputField->text);
  if (confirmationText) confirmationText->setActive(!code);
  if (joinButton) joinButton->interactable = code;
}

// Tests the text again instead of relying on the button's state; a code that fails here only
// refreshes the hint and the button.
void EnterPrivateCodeDialogController::JoinByRoomID() {
  const std::string code = inputField ? inputField->text : std::string();
  if (!online::isRoomCode(code)) return onValueChanged();
  auto* online = online::OnlineManager::Instance(device());
  if (!online) return showOnTop(failedDialog);
  hide(dialog);
  hide(GameConfiguration);
  // Set before the request goes out, so that even a result reported during the call below counts
  // as this dialog's own.
  joining_ = true;
  online::SetMyData& screen = online::ensureMatchFinding(device());
  screen.MatchPlayer();
  screen.setBackButton(true);
  online->JoinByRoomID(code);
}

// After the matchmaking's own handling, which took the stake from the room's "pc" (or left a
// room without a usable one).
void EnterPrivateCodeDialogController::onJoinedRoom() {
  if (!joining_) return;
  joining_ = false;
  RoomClient* r = device().service<RoomClient>();
  // A join that is reported when the room is already gone again is shown as a failure.
  if (!r || !r->inRoom()) return showOnTop(failedDialog);
  auto& gm = GameManager::Instance();
  // Owning exactly the stake is enough: with payoutCoins at 500, a player with 500 stays and one
  // with 499 leaves.
  if (gm.myPlayerData.GetCoins() >= gm.payoutCoins) return;
  if (auto* messages = ChatServiceListener::Instance(device()))
    messages->leaveForMessage(ChatServiceListener::NotEnoughCoinsText);
}

void EnterPrivateCodeDialogController::onJoinRoomFailed(RoomError error, const std::string&) {
  if (!joining_) return;
  joining_ = false;
  spdlog::info("{}: no private room under that code ({})", device().name(), toString(error));
  // JoinByRoomID put the search screen up, so it has to go before the failure is shown.
  if (auto* screen = online::SetMyData::Instance(device()))
    if (auto* canvas = screen->matchCanvas.get()) canvas->setActive(false);
  showOnTop(failedDialog);
}

void EnterPrivateCodeDialogController::closeFailedDialog() { hide(failedDialog); }

}  // namespace zx::friends
