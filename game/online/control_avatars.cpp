/*
 * Drives the match-finding screen's pieces from the table data in GameManager and passes seat
 * changes on to OnlineManager. reset() lays the screen out for one table. After that
 * PlayerJoined() and PlayerDisconnected() redraw single slots and hand the counting to
 * OnlineManager, while progress() gathers both sides into a snapshot for drawing. Leaving goes two
 * ways: a public search waits three seconds and checks again for company, a private room is left
 * at once.
 */
#include "game/online/control_avatars.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/config/static_strings.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "platform/room.h"
#include "platform/share.h"

namespace zx::online {

namespace {
void setShown(const Ref<SceneObject>& o, bool on) {
  if (auto* p = o.get()) p->setActive(on);
}
RoomClient* roomOf(Device& d) { return d.service<RoomClient>(); }
constexpr const char* kShareTitle = "Share via";
}  // namespace

// GameManager::Instance() takes no device, so the scope makes `device` the current one before the
// lookup.
ControlAvatars* ControlAvatars::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<ControlAvatars>(GameManager::Instance().controlAvatars);
}

void ControlAvatars::onCreate() { GameManager::Instance().controlAvatars = &object(); }

// The delayed leave captures `this`, so it must not outlive the controller.
void ControlAvatars::onDestroy() { cancelCall_.cancel(); }

// The canvas decides when the layout supplied one. Without it, a running matchmaking counts as the
// screen being up, so callers work on a client that has no screen.
bool ControlAvatars::shown() const {
  if (auto* canvas = matchPlayersCanvas.get()) return canvas->activeInHierarchy();
  auto* om = OnlineManager::Instance(device());
  return om && om->matchmaking();
}

// Expects the table type and JoinedByID in GameManager to be set already. requiredPlayers is
// worked out before the slot loop, which reads it, and the canvas is shown last, when each piece
// has its starting state.
void ControlAvatars::reset() {
  auto& gm = GameManager::Instance();
  const bool privateTable = gm.type == MyGameType::Private;
  const bool creator = privateTable && !gm.JoinedByID;
  if (auto* start = startButtonPrivateButton.get()) start->interactable = false;
  setShown(startButtonPrivate, creator);
  // Only a private room's creator waits under the long background timeout. Both ways of cancelling
  // set the long one again when they leave.
  if (RoomClient* r = roomOf(device()))
    r->setBackgroundTimeout(creator ? StaticStrings::roomDisconnectTimeoutLong
                                    : StaticStrings::roomDisconnectTimeout);
  // A private table follows the four-player switch: with it on, 4 players are required and all
  // three waiting indicators show; with it off, 2 are required and only slot 0 waits.
  gm.requiredPlayers = gm.type == MyGameType::TwoPlayer         ? 2
                       : StaticStrings::isFourPlayerModeEnabled ? 4
                                                                : 2;
  setShown(RoomIDObject, creator);
  if (auto* code = RoomIDText.get()) code->text = creator ? "Fetching..." : "";
  setShown(CancelButton, false);
  setShown(cancelGameButton, !privateTable);
  setShown(FailedToJoinRoomWindow, false);
  if (auto* notice = shareNotice.get()) notice->text.clear();
  for (int i = 0; i < Slots; ++i) {
    const bool slotUsed = StaticStrings::isFourPlayerModeEnabled || i == 0;
    setShown(InviteToJoinButtons[i], creator && slotUsed);
    setShown(OppoAvatar[i], false);
    if (auto* name = OppoName[i].get()) name->text.clear();
    setShown(OppoProgressBar[i], gm.requiredPlayers > 2 || i == 0);
  }
  setShown(matchPlayersCanvas, true);
}

// Callers check the index first. Name and picture come from GameManager's opponent arrays, so
// these must be filled beforehand; without a picture there, the image keeps the one it has.
void ControlAvatars::showSlot(int index) {
  auto& gm = GameManager::Instance();
  setShown(InviteToJoinButtons[index], false);
  setShown(OppoProgressBar[index], false);
  setShown(OppoAvatar[index], true);
  if (auto* image = OppoAvatarImage[index].get(); image && gm.opponentsAvatars[index])
    image->picture = gm.opponentsAvatars[index];
  if (auto* name = OppoName[index].get()) name->text = gm.opponentsNames[index];
}

void ControlAvatars::PlayerJoined(int index, const std::string& id) {
  auto& gm = GameManager::Instance();
  if (index < 0 || index >= Slots) return;
  // The slot is drawn only if it still belongs to the announced id. On a mismatch the sound and
  // the drawing are skipped, but countArrival() still runs.
  const bool known = gm.opponentsIDs[index] == id;
  if (known) {
    if (playerJoin) device().audio().play(playerJoin);
    showSlot(index);
  }
  if (auto* om = OnlineManager::Instance(device())) om->countArrival();
}

void ControlAvatars::PlayerDisconnected(int index) {
  if (index < 0 || index >= Slots) return;
  if (playerLeft) device().audio().play(playerLeft);
  // OnlineManager gives up the seat first; the slot is then drawn as waiting again, with the
  // invite button back for a private room's creator only.
  if (auto* om = OnlineManager::Instance(device())) om->freeSlot(index);
  auto& gm = GameManager::Instance();
  setShown(InviteToJoinButtons[index], gm.type == MyGameType::Private && !gm.JoinedByID);
  setShown(OppoAvatar[index], false);
  setShown(OppoProgressBar[index], true);
}

void ControlAvatars::updateRoomID(const std::string& code) {
  // progress() reports this stored code, and the view takes an empty one to mean that the room is
  // still being created.
  GameManager::Instance().privateRoomID = code;
  if (auto* text = RoomIDText.get()) text->text = code;
}

void ControlAvatars::setCancelButton() {
  setShown(CancelButton, GameManager::Instance().type == MyGameType::Private);
}

void ControlAvatars::ShowJoinFailed(const std::string& reason) {
  spdlog::info("{}: cannot join the room: {}", device().name(), reason);
  if (auto* text = FailedToJoinText.get()) text->text = FailedToJoinMessage;
  setShown(FailedToJoinRoomWindow, true);
}

void ControlAvatars::ShowSeatRefused(const std::string& text) {
  spdlog::info("{}: the server refused the seat: {}", device().name(), text);
  if (auto* shown = FailedToJoinText.get()) shown->text = text;
  setShown(FailedToJoinRoomWindow, true);
}

void ControlAvatars::ShareCode() {
  const std::string code = RoomIDText ? RoomIDText->text : GameManager::Instance().privateRoomID;
  const std::string text = std::string(StaticStrings::SharePrivateLinkMessage) + " " + code +
                           "\n\n" + StaticStrings::SharePrivateLinkMessage2 + " " +
                           StaticStrings::storeWebLink();
  Share* share = device().service<Share>();
  // Stands as the answer on a device without a share service, so the notice has something to say
  // in that case too.
  ShareResult result{false, "Sharing is not available here"};
  if (share) result = share->shareText(text, kShareTitle);
  if (!result.handedOver) spdlog::info("{}: the room code was not shared", device().name());
  if (auto* notice = shareNotice.get()) notice->text = result.told;
}

void ControlAvatars::StartGamePrivate() {
  RoomClient* r = roomOf(device());
  // Starting takes a joined room with at least two members, whatever state the button is in.
  if (!r || !r->inRoom() || r->memberCount() < 2) return;
  if (auto* om = OnlineManager::Instance(device())) om->StartGame();
}

void ControlAvatars::cancelMatching() {
  setShown(cancelGameButton, false);
  // Dropping the earlier call keeps a single leave pending: a repeated cancel restarts the three
  // seconds.
  cancelCall_.cancel();
  cancelCall_ = after(3.0f, [this] { cancelGameInvoke(); });
}

// Membership is judged when the delay ends, not when the button was pressed. With two members in
// the room the player stays; alone, or with no room joined yet, the search is given up.
void ControlAvatars::cancelGameInvoke() {
  if (foundPlayer) return;
  RoomClient* r = roomOf(device());
  if (r && r->inRoom() && r->memberCount() > 1) {
    // Someone is already in: the player stays, and may still cancel.
    setShown(cancelGameButton, true);
    return;
  }
  if (auto* om = OnlineManager::Instance(device())) om->LeaveRoom();
  setShown(matchPlayersCanvas, false);
  if (r) r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutLong);
}

void ControlAvatars::CancelWaitingForPlayer() {
  // A delayed leave from a public search must not fire after this one, when it could hit a room
  // joined later.
  cancelCall_.cancel();
  if (auto* om = OnlineManager::Instance(device())) om->LeaveRoom();
  setShown(FailedToJoinRoomWindow, false);
  setShown(matchPlayersCanvas, false);
  if (RoomClient* r = roomOf(device()))
    r->setBackgroundTimeout(StaticStrings::roomDisconnectTimeoutLong);
}

// Does nothing while the screen is down, so a caller may simply ask again.
void ControlAvatars::showLongTimeMessage() {
  if (!foundPlayer && shown()) setShown(longTimeMessage, true);
}

void ControlAvatars::hideLongTimeMessage() { setShown(longTimeMessage, false); }

// Only starts the animation and leaves the object active; MatchFindingView::showBubble()
// deactivates it.
void ControlAvatars::hideMessageBubble() {
  if (auto* bubble = messageBubble.get())
    if (auto* animator = bubble->get<Animator>()) animator->play("HideBubble");
}

void ControlAvatars::OnApplicationPause(bool) {
  if (RoomClient* r = roomOf(device())) r->sendOutgoingNow();
}

MatchFindingProgress ControlAvatars::progress() const {
  MatchFindingProgress p;
  auto& gm = GameManager::Instance();
  p.seated = gm.currentPlayersCount;
  p.required = gm.requiredPlayers;
  p.privateRoom = gm.type == MyGameType::Private;
  p.roomCode = gm.privateRoomID;
  if (RoomClient* r = roomOf(device())) {
    p.inRoom = r->inRoom();
    // The host flag counts only inside a room, so outside one it reads false.
    p.isHost = p.inRoom && r->isHost();
  }
  if (auto* om = OnlineManager::Instance(device())) {
    p.searching = om->matchmaking();
    p.starting = om->startPending();
    p.botsAt = om->botsExpectedAt();
    // Clamped so that 0 means due and a negative value keeps meaning no wait. With botsAt 130, a
    // clock at 118.5 gives 11.5, and a clock at 131 gives 0.
    if (p.botsAt >= 0) p.secondsUntilBots = std::max(0.0, p.botsAt - device().time().time());
  }
  return p;
}

}  // namespace zx::online
