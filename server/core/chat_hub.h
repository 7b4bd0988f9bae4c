#pragma once
// The realtime chat service: presence, channels and private messages, without sockets.
// Protocol: protocol/chat_messages.h. Transport contract and threading: connection.h.
//
// Rules kept here:
// - Connect as in the room service (token checked, user id = token's player id).
// - Subscribe to channels (e.g. "invitationsChannel"); answered with Subscribed.
// - SetStatus: every connected user watching this one gets StatusUpdate (Invisible shows as
//   Offline); a disconnect shows as Offline.
// - Presence is the user's own: a watcher sees it only while the watched user has the
//   watcher on its friends list (the backend's); everyone else sees Offline. The hub asks
//   for a user's list when it connects; until it arrives nobody sees the user online.
// - AddFriends: each newly watched friend's current status is sent at once (Offline when not
//   connected or not allowed), then every change.
// - SendPrivate: delivered to the target when connected and the target has the sender on its
//   friends list; always echoed to the sender.
// - With peers (other nodes' hubs, chat_peers.h): users connected there count as connected,
//   with the presence and friends list their node last told; a user connected here wins over
//   the same user's entry from another node.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "protocol/chat_messages.h"
#include "server/core/chat_peers.h"
#include "server/core/connection.h"
#include "server/core/realtime_token.h"
#include "server/core/settings.h"

namespace zx::server {

struct ChatStats {
  std::size_t connections = 0;
  std::size_t authenticated = 0;
  std::uint64_t privateMessages = 0;
  std::uint64_t privateMessagesWithheld = 0;  // from senders not on the target's friends list
};

// Asks whoever keeps friends lists for `userId`'s. The answer goes to ChatHub::setFriends,
// at once (from inside this call) or later.
using FriendsRequest = std::function<void(const std::string& userId)>;

class ChatHub {
 public:
  ChatHub(const TokenSigner& tokens, RealtimeSettings settings, NowFn now);
  ~ChatHub();
  ChatHub(const ChatHub&) = delete;
  ChatHub& operator=(const ChatHub&) = delete;

  ConnectionId open(Outbox& out);
  void receive(ConnectionId id, const protocol::chat::ClientMessage& message);
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes);
  void disconnect(ConnectionId id);
  void onFriendsNeeded(FriendsRequest request);
  // The players on `userId`'s friends list, who may watch its presence (after it connected,
  // and after every change of the list). Ignored while `userId` is not connected.
  void setFriends(const std::string& userId, std::vector<std::string> friends);
  void closeAll(const std::string& reason);

  // ---- other nodes (server/cluster) ----
  // From then on local presence changes go to `peers` (must outlive the hub; null: none).
  void joinPeers(ChatPeers* peers);
  // What node `node` says of a user connected there.
  void peerPresence(const std::string& node, const PeerPresence& presence);
  // Node `node` is gone: its users look offline.
  void peerNodeGone(const std::string& node);
  // A private message another node accepted from `from` for a user connected here.
  void peerPrivate(const std::string& from, const std::string& target, const std::string& text);
  // The presence of every user connected here (for a node that has just joined).
  std::vector<PeerPresence> localPresence() const;

  ChatStats stats() const;
  // True once `id` has sent an accepted Connect (false for unknown ids).
  bool isAuthenticated(ConnectionId id) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zx::server
