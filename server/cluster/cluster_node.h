#pragma once
// One node of a cluster of zandorix-server nodes joined by a message bus (NATS): what the
// nodes share so that players on different nodes are one service.
// - Nodes: each announces itself every beat; one silent past the time-out, or leaving, is gone
//   (its users look offline, its table keys belong to the others).
// - Chat: the presence of local users and private messages for users of other nodes
//   (ChatPeers); friends list changes made by any node's backend reach the user's node.
// - Accounts: token epochs (a logout on one node ends the tokens on all) and the balances the
//   rooms seat players by.
// - Rooms: each table key and private code belongs to one live node by consistent hashing
//   (placement()); the room service redirects a client to the owner.
//
// Threads: bus callbacks and the beat thread call into the server only through ClusterLinks,
// which serialise as the server does; the rest may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/cluster/message_bus.h"
#include "server/cluster/node_directory.h"
#include "server/core/balance_board.h"
#include "server/core/chat_hub.h"
#include "server/core/room_service.h"
#include "server/core/token_epochs.h"

namespace zx::server::cluster {

// What a node reaches of its own server.
struct ClusterLinks {
  // Runs the function inside the chat hub's gate.
  std::function<void(const std::function<void(ChatHub&)>&)> chat;
  TokenEpochs* epochs = nullptr;
  BalanceBoard* balances = nullptr;
};

struct NodeOptions {
  std::string nodeId;  // unique in the cluster (isNodeId)
  std::string url;     // where clients reach this node: ws://host:port
  std::chrono::milliseconds beat{500};
  std::chrono::milliseconds timeout{2000};  // silent this long: gone
};

class ClusterNode final : public ChatPeers {
 public:
  // `bus` must outlive the node.
  ClusterNode(MessageBus& bus, NodeOptions options, ClusterLinks links);
  ~ClusterNode() override;
  ClusterNode(const ClusterNode&) = delete;
  ClusterNode& operator=(const ClusterNode&) = delete;

  // Subscribes and starts beating. False when the bus refused a subscription.
  bool start();
  // Tells the others this node stops: its keys go to them at once. Stops beating.
  void leave();

  // ChatPeers (inside the chat's gate).
  void presenceChanged(const PeerPresence& presence) override;
  void sendPrivate(const std::string& node, const std::string& from, const std::string& target,
                   const std::string& text) override;

  // From the backend, any thread: a player's friends list changed; a player's tokens below
  // `epoch` ended; a player's balance was booked.
  void friendsChanged(const std::string& user, const std::vector<std::string>& friends);
  void epochRaised(const std::string& player, std::int64_t epoch, std::int64_t changedAt);
  void balanceBooked(const std::string& player, std::int64_t balance);

  // What the room service asks where a key lives.
  RoomPlacement placement();
  // Where friends list changes for local users go (set by the server): the chat hub's
  // setFriends through the backend's hand-over.
  void onFriendsOfLocalUser(
      std::function<void(const std::string&, std::vector<std::string>)> apply) {
    applyFriends_ = std::move(apply);
  }

  const std::string& id() const { return options_.nodeId; }
  std::vector<std::string> nodes() const { return directory_.nodes(); }
  bool busUp() const { return bus_.connected(); }

 private:
  void beatLoop();
  void beatOnce();
  void peerJoined(const std::string& node);
  void peerGone(const std::string& node, const char* why);
  void shareAllPresence();
  void subscribeAll(bool& ok);

  MessageBus& bus_;
  const NodeOptions options_;
  const ClusterLinks links_;
  NodeDirectory directory_;
  std::function<void(const std::string&, std::vector<std::string>)> applyFriends_;

  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread beater_;
};

}  // namespace zx::server::cluster
