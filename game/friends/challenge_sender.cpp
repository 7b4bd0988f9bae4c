/*
 * Listens for room events and, when a private room opens while a challenged friend is noted in
 * GameManager, sends that friend the stake and room code. The noted id is the only state, and it
 * is used up by the first private room created.
 */
#include "game/friends/challenge_sender.h"

#include <spdlog/spdlog.h>

#include "game/online/invitation_message.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"

namespace zx::friends {

void ChallengeSender::onCreate() {
  if (auto* r = device().service<RoomClient>()) r->addListener(*this);
}

void ChallengeSender::onDestroy() {
  if (auto* r = device().service<RoomClient>()) r->removeListener(*this);
}

void ChallengeSender::onCreatedRoom() {
  auto& gm = GameManager::Instance();
  if (gm.challengedFriendID.empty() || gm.type != MyGameType::Private) return;
  RoomClient* r = device().service<RoomClient>();
  const std::string friendId = std::move(gm.challengedFriendID);
  // A moved-from string has no guaranteed content, so it is cleared explicitly; otherwise the next
  // private room could send the challenge again.
  gm.challengedFriendID.clear();
  if (!r || !online::isRoomCode(r->roomName())) {
    spdlog::warn("{}: challenge of {} dropped: the room has no private code", device().name(),
                 friendId);
    return;
  }
  gm.privateRoomID = r->roomName();
  // Stake first, then the code, split by a semicolon: a stake of 500 gives "500;" followed by the
  // room name.
  if (auto* online = online::OnlineManager::Instance(device()))
    online->challengeFriend(friendId, std::to_string(gm.payoutCoins) + ";" + r->roomName());
}

void ChallengeSender::onCreateRoomFailed(RoomError error, const std::string&) {
  // The private room is tried again with a new code; the challenge waits for it.
  spdlog::info("{}: private room for a challenge not created yet ({})", device().name(),
               toString(error));
}

}  // namespace zx::friends
