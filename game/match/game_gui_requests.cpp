// What waits while the local player plays. A dialog over the board takes the taps of a turn
// whose ring keeps running, so a friend request from another player and the interstitial of a
// finish wait until this device is done with the match: the local player has finished, the
// results show, or the match is left. Meanwhile a notice names the request, after the local
// turn rather than during it.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

#include "game/match/game_gui_controller.h"
#include "game/match/match_hooks.h"
#include "game/match/match_notices.h"

namespace zx {

namespace {
constexpr size_t kMaxHeldRequests = 8;  // a match has three other players at most
constexpr int kFramesToLeave = 100;     // the screen load that ends the match comes first

// Shown once the match screen is gone, so that the next screen, built in the same step, does
// not cover them.
template <class Requests>
void showWhenScreenIsGone(Device& device, Ref<SceneObject> screen, Requests requests,
                          int framesLeft) {
  device.scheduler().after(0, [&device, screen, requests, framesLeft] {
    if (screen && framesLeft > 0)
      return showWhenScreenIsGone(device, screen, requests, framesLeft - 1);
    for (const auto& r : requests) MatchHooks::instance().callShowInvitation(r.sender, r.shownName);
  });
}
}  // namespace

void GameGUIController::holdFriendRequest(const std::string& sender, const std::string& shownName) {
  if (!stillPlaying()) return MatchHooks::instance().callShowInvitation(sender, shownName);
  auto same = [&](const FriendRequest& r) { return r.sender == sender; };
  if (auto it = std::find_if(heldRequests_.begin(), heldRequests_.end(), same);
      it != heldRequests_.end())
    it->shownName = shownName;
  else if (heldRequests_.size() < kMaxHeldRequests)
    heldRequests_.push_back({sender, shownName});
  else
    return spdlog::warn("match: friend request from {} dropped: too many wait", sender);
  spdlog::info("match: friend request from {} waits for the end of the match", sender);
  requestToTell_ = shownName.empty() ? sender : shownName;
  if (!AllPlayersReady || !isLocal(currentPlayerIndex)) tellHeldRequest();
}

void GameGUIController::tellHeldRequest() {
  if (requestToTell_.empty() || halted_) return;
  if (notices) notices->notify(notice_text::friendRequest(requestToTell_));
  requestToTell_.clear();
}

void GameGUIController::releaseHeld() {
  requestToTell_.clear();
  if (std::exchange(interstitialDue_, false)) interstitialOnce();
  for (const auto& r : std::exchange(heldRequests_, {}))
    MatchHooks::instance().callShowInvitation(r.sender, r.shownName);
}

void GameGUIController::handOverHeldRequests() {
  interstitialDue_ = false;
  if (heldRequests_.empty()) return;
  showWhenScreenIsGone(device(), Ref<SceneObject>(&object()), std::exchange(heldRequests_, {}),
                       kFramesToLeave);
}

}  // namespace zx
