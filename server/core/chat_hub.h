#pragma once
// The realtime chat service: presence, channels and private messages, without sockets.
// Protocol: protocol/chat_messages.h. Transport contract and threading: connection.h.
//
// Rules kept here:
// - Connect as in the room service (token checked, user id = token's player id).
// - Subscribe to channels (e.g. "invitationsChannel"); answered with Subscribed.
// - SetStatus: every connected user watching this one gets StatusUpdate (Invisible shows as
//   Offline); a disconnect shows as Offline.
// - AddFriends: each newly watched friend's current status is sent at once (Offline when not
//   connected), then every change.
// - SendPrivate: delivered to the target when connected and echoed to the sender.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "protocol/chat_messages.h"
#include "server/core/connection.h"
#include "server/core/realtime_token.h"
#include "server/core/settings.h"

namespace zx::server {

struct ChatStats {
  std::size_t connections = 0;
  std::size_t authenticated = 0;
  std::uint64_t privateMessages = 0;
};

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
  void closeAll(const std::string& reason);

  ChatStats stats() const;
  // True once `id` has sent an accepted Connect (false for unknown ids).
  bool isAuthenticated(ConnectionId id) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zx::server
