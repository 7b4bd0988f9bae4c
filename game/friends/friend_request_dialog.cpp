/*
 * Shows incoming friend requests one at a time and, on acceptance, adds the requester on the
 * backend. A request arrives through the hook set in onCreate; showInvitationDialog fills the
 * dialog or, while it is open, parks the request in waiting_. Both buttons end in hideDialog,
 * which brings up the oldest waiting request, so friendID and friendName may already belong to
 * another player when the backend answers.
 */
#include "game/friends/friend_request_dialog.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/friends/friends_dialog_refs.h"
#include "game/match/match_hooks.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::friends {

FriendRequestDialog* FriendRequestDialog::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<FriendRequestDialog>(GameManager::Instance().invitationDialog);
}

void FriendRequestDialog::onCreate() {
  GameManager::Instance().invitationDialog = &object();
  Ref<FriendRequestDialog> self = this;
  MatchHooks& hooks = device().slot<MatchHooks>();
  hooks.showInvitation = [self](const std::string& senderId, const std::string& shownName) {
    if (self) self->showInvitationDialog(shownName, senderId);
  };
  hooks.friendsChanged = [self] {
    if (!self) return;
    if (auto* online = online::OnlineManager::Instance(self->device()))
      online->refreshWatchedFriends();
  };
}

void FriendRequestDialog::onDestroy() {
  MatchHooks& hooks = device().slot<MatchHooks>();
  hooks.showInvitation = nullptr;
  hooks.friendsChanged = nullptr;
}

void FriendRequestDialog::showInvitationDialog(const std::string& name, const std::string& id,
                                               const std::string& room) {
  if (id.empty()) return;
  if (dialog && dialog->activeSelf()) {
    // A repeat from the requester on screen is dropped, and so is one from a requester already
    // waiting. With A shown and B waiting, requests from A and B change nothing, while C joins the
    // end.
    if (id == friendID) return;
    auto same = [&](const Waiting& w) { return w.id == id; };
    if (std::find_if(waiting_.begin(), waiting_.end(), same) == waiting_.end())
      waiting_.push_back({name, id, room});
    return;
  }
  friendID = id;
  senderID = id;
  roomName = room;
  friendName = name.empty() ? id : name;
  type = "invited";
  if (okButton) okButton->setActive(false);
  if (rejectButton) rejectButton->setActive(true);
  if (acceptButton) acceptButton->setActive(true);
  setText(text, friendName + RequestText);
  spdlog::info("{}: friend request from {}", device().name(), id);
  showOnTop(dialog);
}

void FriendRequestDialog::accept() {
  // Taken before the dialog closes: a waiting request may take its place.
  const std::string id = friendID, name = friendName;
  hideDialog("accepted");
  Backend* b = device().service<Backend>();
  Ref<FriendRequestDialog> self = this;
  auto answered = [self, name](bool added) {
    if (!self) return;
    setText(self->addedFriendText, added ? name + AddedText : FailedText);
    showOnTop(self->addedFriendWindow);
    if (!added) return;
    if (auto* online = online::OnlineManager::Instance(self->device()))
      online->refreshWatchedFriends();
  };
  // Without a backend or an id the failure window appears at once, through the same path as a
  // refused request.
  if (!b || id.empty()) return answered(false);
  b->addFriend(
      id, [answered] { answered(true); },
      [answered](const BackendError& e) {
        spdlog::info("friend request: adding failed: {}", e.message);
        answered(false);
      });
}

void FriendRequestDialog::hideDialog(const std::string&) {
  type.clear();
  // The dialog has to be inactive before the next request is shown; otherwise showInvitationDialog
  // would take it for open and put the request back in waiting_.
  hide(dialog);
  if (waiting_.empty()) return;
  const Waiting next = waiting_.front();
  waiting_.erase(waiting_.begin());
  showInvitationDialog(next.name, next.id, next.room);
}

void FriendRequestDialog::closeAddedFriendWindow() { hide(addedFriendWindow); }

}  // namespace zx::friends
