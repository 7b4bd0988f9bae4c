// The chat side of the online manager: presence of the watched friends, the friends list with
// the pictures, and private-room invitations sent and received.
#include <spdlog/spdlog.h>

#include "game/online/invitation_message.h"
#include "game/online/online_manager.h"
#include "game/session/device_backend.h"
#include "game/session/game_manager.h"
#include "game/session/my_player_data.h"

namespace zx::online {

namespace {

// What the friends window shows for a friend's profile: the social picture's address or the
// built-in avatar's number.
std::string pictureOf(const UserData& data) {
  auto at = [&](const char* key) {
    auto it = data.find(key);
    return it == data.end() ? std::string() : it->second.value;
  };
  const std::string index = at(MyPlayerData::AvatarIndexKey);
  if (index == MyPlayerData::FacebookAvatarIndex) return at("PlayerAvatarUrl");
  return index.empty() ? std::string() : "avatar:" + index;
}

}  // namespace

void OnlineManager::GetBackendFriendsWithPictures(FriendsWithPicturesReady ready) {
  Backend* b = backend();
  if (!b) return;
  Ref<OnlineManager> self = this;
  b->getFriendsList(
      [self, ready](const std::vector<FriendInfo>& friends) {
        if (!self) return;
        self->watchFriends(friends);
        std::vector<std::string> ids = GameManager::Instance().friendsIDForStatus;
        // The names come one request per friend; the list is handed over once every answer is
        // in, a friend whose profile cannot be read keeping its display name.
        struct Pending {
          std::vector<std::string> names, ids, pictures;
          size_t left = 0;
        };
        auto pending = std::make_shared<Pending>();
        pending->ids = ids;
        pending->left = friends.size();
        pending->pictures.resize(friends.size());
        for (const auto& f : friends) pending->names.push_back(f.displayName);
        auto arrived = [pending, ready] {
          if (--pending->left == 0 && ready) ready(pending->names, pending->ids, pending->pictures);
        };
        if (friends.empty()) {
          if (ready) ready({}, {}, {});
          return;
        }
        Backend* b = self->backend();
        for (size_t k = 0; k < friends.size(); ++k) {
          if (!b) {
            arrived();
            continue;
          }
          b->getUserData(
              friends[k].displayName,
              [pending, k, arrived](const UserData& data) {
                auto it = data.find(MyPlayerData::PlayerName);
                if (it != data.end() && !it->second.value.empty())
                  pending->names[k] = it->second.value;
                pending->pictures[k] = pictureOf(data);
                arrived();
              },
              [arrived](const BackendError&) { arrived(); });
        }
      },
      logBackendFailure("friends list"));
}

void OnlineManager::refreshWatchedFriends() {
  Backend* b = backend();
  if (!b) return;
  Ref<OnlineManager> self = this;
  b->getFriendsList(
      [self](const std::vector<FriendInfo>& friends) {
        if (self) self->watchFriends(friends);
      },
      logBackendFailure("friends list"));
}

void OnlineManager::watchFriends(const std::vector<FriendInfo>& friends) {
  auto& gm = GameManager::Instance();
  std::vector<std::string> ids;
  for (const auto& f : friends) ids.push_back(f.playerId);
  // Sent also while the chat is down: each chat login watches the list again.
  if (auto* c = chat()) {
    if (!gm.friendsIDForStatus.empty()) c->removeFriends(gm.friendsIDForStatus);
    if (!ids.empty()) c->addFriends(ids);
  }
  gm.friendsIDForStatus = ids;
}

void OnlineManager::onStatusUpdate(const std::string& user, int status, bool, const std::string&) {
  auto& gm = GameManager::Instance();
  const std::string code = std::to_string(status);
  bool found = false;
  for (auto& record : gm.friendsStatuses)
    if (record.size() == 2 && record[0] == user) {
      record[1] = code;
      found = true;
      break;
    }
  if (!found) gm.friendsStatuses.push_back({user, code});
  spdlog::info("{}: friend {} is now {}", device().name(), user, code);
  if (friendStatusChanged) friendStatusChanged(user, status);
}

void OnlineManager::onPrivateMessage(const std::string& sender, const std::string& message,
                                     const std::string&) {
  if (sender == backendPlayerId) return;  // the echo of one's own message
  if (message.find(kInvitationTag) == std::string::npos) return;
  std::string why;
  auto invitation = parseInvitation(message, why);
  if (!invitation) {
    spdlog::warn("{}: invitation from {} dropped: {}", device().name(), sender.substr(0, 64), why);
    return;
  }
  // The stake and the room are the dialog's until the player accepts; nothing changes here.
  if (invitationReceived)
    invitationReceived(sender, *invitation);
  else
    spdlog::info("{}: invitation from {}, no dialog to show it", device().name(), sender);
}

void OnlineManager::challengeFriend(const std::string& id, const std::string& message) {
  ChatClient* c = chat();
  if (!c || !c->isConnected()) {
    spdlog::warn("{}: invitation to {} not sent: no chat connection", device().name(), id);
    return;
  }
  auto& gm = GameManager::Instance();
  c->sendPrivateMessage(id, std::string(kInvitationTag) + ";" + gm.nameMy + ";" + message);
  gm.invitationID = id;
}

}  // namespace zx::online
