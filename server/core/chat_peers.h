#pragma once
// What one node's chat hub shares with the hubs of the other nodes (server/cluster): the
// presence of the users connected here and private messages for users connected there. A hub
// without peers (one node) keeps everything to itself.

#include <string>
#include <vector>

#include "protocol/chat_messages.h"

namespace zx::server {

// A user's presence as its own node knows it.
struct PeerPresence {
  std::string userId;
  bool online = false;                                              // false: the user left its node
  protocol::chat::Status status = protocol::chat::Status::Offline;  // as watchers see it
  bool hasMessage = false;
  std::string message;
  std::vector<std::string> friends;  // who may see it and write to the user
};

class ChatPeers {
 public:
  virtual ~ChatPeers() = default;
  // Called by the hub, inside its gate: never block, never call back into the hub.
  // A local user's presence or friends list changed, or the user left.
  virtual void presenceChanged(const PeerPresence& presence) = 0;
  // A private message for `target`, connected to `node`.
  virtual void sendPrivate(const std::string& node, const std::string& from,
                           const std::string& target, const std::string& text) = 0;
};

}  // namespace zx::server
