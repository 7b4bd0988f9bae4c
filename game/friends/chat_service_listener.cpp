/*
 * Takes a private-room invitation from the chat message to a joined room. The handler set in
 * onCreate opens the dialog, which stores the room and stake, and hideDialog then either joins at
 * once or first leaves the current room and lets onConnectedToMaster carry on. The coins are
 * checked twice: in join against the stake the invitation names, and in onJoinedRoom against the
 * room's own. The flags leftRoom, joinedOnce and joining_ tell the room callbacks whether an event
 * belongs to an accepted invitation.
 */
#include "game/friends/chat_service_listener.h"

#include <spdlog/spdlog.h>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/friends/friends_dialog_refs.h"
#include "game/menu/init_menu_script.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::friends {

ChatServiceListener* ChatServiceListener::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<ChatServiceListener>(GameManager::Instance().invitationDialog);
}

RoomClient* ChatServiceListener::rooms() { return device().service<RoomClient>(); }

void ChatServiceListener::onCreate() {
  GameManager::Instance().invitationDialog = &object();
  if (auto* r = rooms()) r->addListener(*this);
  if (auto* online = online::OnlineManager::Instance(device())) {
    // onDestroy leaves this handler installed, so it tests the reference before each use.
    Ref<ChatServiceListener> self = this;
    online->invitationReceived = [self](const std::string& sender, const online::Invitation& inv) {
      if (self) self->showInvitationDialog(0, inv.inviterName, sender, inv.roomCode, inv.stake);
    };
  }
}

void ChatServiceListener::onDestroy() {
  if (auto* r = rooms()) r->removeListener(*this);
}

bool ChatServiceListener::showing() const { return dialog && dialog->activeSelf(); }

void ChatServiceListener::showInvitationDialog(int, const std::string& name, const std::string& id,
                                               const std::string& room, int stake) {
  // The setting works the other way round from its name: nonzero turns requests off, and a missing
  // value reads as 0, so invitations are shown by default.
  if (device().prefs().getInt(PrefsKeys::EnablePrivateRoomRequests, 0) != 0) {
    spdlog::info("{}: invitation from {} ignored: private-room requests are off", device().name(),
                 id);
    return;
  }
  if (device().screens().current() == "GameScene") {
    spdlog::info("{}: invitation from {} dropped: a match is being played", device().name(), id);
    return;
  }
  // joining_ stays set until the join succeeds or fails, so a second invitation cannot overwrite
  // roomName and payoutCoins meanwhile.
  if (showing() || joining_) {
    spdlog::info("{}: invitation from {} dropped: another one is open", device().name(), id);
    return;
  }
  leftRoom = joinedOnce = false;
  payoutCoins = stake;
  setText(payoutCoinsText, coinText(stake));
  if (rejectButton) rejectButton->setActive(true);
  if (acceptButton) acceptButton->setActive(true);
  if (okButton) okButton->setActive(false);
  senderID = id;
  roomName = room;
  type = "invited";
  setText(text, name + InvitedText);
  spdlog::info("{}: invitation from {} to room {} for {}", device().name(), id, room, stake);
  showOnTop(dialog);
}

void ChatServiceListener::hideDialog(const std::string& a) {
  hide(dialog);
  type.clear();
  // Any other answer ends here, before the game type or the current room is touched.
  if (a != "accepted") return;
  auto& gm = GameManager::Instance();
  gm.type = MyGameType::Private;
  gm.JoinedByID = true;
  RoomClient* r = rooms();
  if (r && r->inRoom()) {
    // Back at the matchmaking server the join runs, once.
    leftRoom = true;
    if (auto* online = online::OnlineManager::Instance(device()))
      online->LeaveRoom();
    else
      r->leaveRoom();
    return;
  }
  join();
}

void ChatServiceListener::onConnectedToMaster() {
  // Every connection to the master server arrives here; only the one that follows leaving a room
  // for an invitation may join.
  if (!leftRoom || joinedOnce) return;
  join();
}

void ChatServiceListener::join() {
  // Both flags change before the early returns below, so a join refused for lack of coins is not
  // tried again at the next reconnect.
  joinedOnce = true;
  leftRoom = false;
  auto& gm = GameManager::Instance();
  if (gm.myPlayerData.GetCoins() < payoutCoins) return showMessage(NotEnoughCoinsText);
  auto* online = online::OnlineManager::Instance(device());
  if (!online) return showMessage(JoinFailedText);
  // Set before the request goes out, because both join callbacks ignore events while it is false.
  joining_ = true;
  online::SetMyData& screen = online::ensureMatchFinding(device());
  screen.MatchPlayer();
  screen.setBackButton(true);
  online->JoinByRoomID(roomName);
}

// After the matchmaking's own handling, which took the stake from the room's "pc".
void ChatServiceListener::onJoinedRoom() {
  if (!joining_) return;
  joining_ = false;
  RoomClient* r = rooms();
  if (!r || !r->inRoom()) return;  // left again: the room's values were not usable
  auto& gm = GameManager::Instance();
  // This compares with gm.payoutCoins, the room's stake, not the invitation's. With 1000 coins, an
  // invitation naming 500 passes join, but a room whose stake is 2000 is left again here; equal
  // amounts are enough.
  if (gm.myPlayerData.GetCoins() >= gm.payoutCoins) return;
  spdlog::info("{}: room {} left: its stake {} is more than the coins", device().name(),
               r->roomName(), gm.payoutCoins);
  leaveForMessage(NotEnoughCoinsText);
}

void ChatServiceListener::onJoinRoomFailed(RoomError error, const std::string&) {
  if (!joining_) return;
  // Clearing the flag lets the next invitation open the dialog.
  joining_ = false;
  spdlog::info("{}: joining invited room {} failed: {}", device().name(), roomName,
               toString(error));
}

void ChatServiceListener::leaveForMessage(const std::string& message) {
  if (auto* online = online::OnlineManager::Instance(device())) online->LeaveRoom();
  if (auto* screen = online::SetMyData::Instance(device()))
    if (auto* canvas = screen->matchCanvas.get()) canvas->setActive(false);
  showMessage(message);
}

void ChatServiceListener::showMessage(const std::string& message) {
  // The menu's message dialog where there is a menu; the invitation's own elsewhere.
  if (auto* menu = menu::InitMenuScript::Instance(device()); menu && menu->dialog)
    return menu->showMessage(message);
  setText(messageText, message);
  showOnTop(messageDialog);
}

void ChatServiceListener::closeMessage() { hide(messageDialog); }

}  // namespace zx::friends
