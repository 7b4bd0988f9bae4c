/*
 * Joins this server to the others over the message bus. start() subscribes, announces the node and
 * starts a thread that repeats the beat. A note that comes in is decoded on the bus's thread and
 * goes to the node directory or, through ClusterLinks, to the server's chat hub, epochs or
 * balances. Local changes take the other way: each is encoded and published. The directory is
 * shared by the bus's threads, the beat thread and placement(), while stopMutex_ guards only the
 * stop flag. onFriendsOfLocalUser() belongs before start(), since applyFriends_ has no lock.
 */
#include "server/cluster/cluster_node.h"

#include <spdlog/spdlog.h>

#include "server/cluster/bus_messages.h"

namespace zx::server::cluster {

ClusterNode::ClusterNode(MessageBus& bus, NodeOptions options, ClusterLinks links)
    : bus_(bus),
      options_(std::move(options)),
      links_(std::move(links)),
      directory_(options_.nodeId, options_.url, options_.timeout) {}

// Stops beating without a leave note, so peers that were not told by leave() notice only through
// their time-out. After leave() the thread is already joined and nothing is left to do here.
ClusterNode::~ClusterNode() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (beater_.joinable()) beater_.join();
}

bool ClusterNode::start() {
  bool ok = true;
  // Subscriptions come before the first beat: peers answer that beat with their users' presence,
  // which must find a handler.
  subscribeAll(ok);
  if (!ok) return false;
  beatOnce();
  beater_ = std::thread([this] { beatLoop(); });
  spdlog::info("event=cluster_joined node={} url={}", options_.nodeId, options_.url);
  return true;
}

void ClusterNode::leave() {
  {
    std::lock_guard lock(stopMutex_);
    // A second call ends here, so the leave note goes out once.
    if (stopping_) return;
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // Joined before the note is published: a beat sent after it would put this node back into the
  // peers' directories.
  if (beater_.joinable()) beater_.join();
  bus_.publish(kLeaveSubject, encode(NodeNote{options_.nodeId, {}}));
  spdlog::info("event=cluster_left node={}", options_.nodeId);
}

// ---- what comes in ---------------------------------------------------------------------------

void ClusterNode::subscribeAll(bool& ok) {
  auto on = [&](const char* subject, auto decode, auto apply) {
    // After one refusal the short circuit skips the remaining subscriptions, and start() returns
    // false before any beat.
    ok = ok && bus_.subscribe(subject, [this, subject, decode, apply](const std::string&,
                                                                      const std::string& body) {
      auto note = decode(body);
      if (!note)
        return spdlog::warn("event=cluster_message_dropped subject={} bytes={}", subject,
                            body.size());
      apply(*note);
    });
  };
  on(kBeatSubject, decodeNode, [this](const NodeNote& n) {
    // Only a node's first beat, or its first after being forgotten, returns true; later ones just
    // refresh its time and URL.
    if (directory_.beat(n.node, n.url, NodeDirectory::Clock::now())) peerJoined(n.node);
  });
  on(kLeaveSubject, decodeNode, [this](const NodeNote& n) {
    if (directory_.leave(n.node)) peerGone(n.node, "left");
  });
  on(kForgotSubject, decodeNode, [this](const NodeNote& n) {
    // The note names the node that was dropped, so the others ignore it. The sender has marked our
    // users offline, hence the full resend.
    if (n.node == options_.nodeId) shareAllPresence();  // someone took us for gone
  });
  on(kPresenceSubject, decodePresence, [this](const PresenceNote& n) {
    links_.chat([&](ChatHub& hub) { hub.peerPresence(n.node, n.presence); });
  });
  const std::string own = privateSubject(options_.nodeId);
  on(own.c_str(), decodePrivate, [this](const PrivateNote& n) {
    links_.chat([&](ChatHub& hub) { hub.peerPrivate(n.from, n.target, n.text); });
  });
  on(kFriendsSubject, decodeFriends, [this](const FriendsNote& n) {
    if (applyFriends_) applyFriends_(n.user, n.friends);
  });
  on(kEpochSubject, decodeEpoch, [this](const EpochNote& n) {
    if (links_.epochs) links_.epochs->mirror(n.player, n.epoch, n.changedAt);
  });
  on(kBalanceSubject, decodeBalance, [this](const BalanceNote& n) {
    if (links_.balances) links_.balances->mirror(n.player, n.balance);
  });
}

void ClusterNode::peerJoined(const std::string& node) {
  spdlog::info("event=cluster_node_joined node={} nodes={}", node, directory_.nodes().size());
  // A newcomer knows none of our users yet.
  shareAllPresence();
}

void ClusterNode::peerGone(const std::string& node, const char* why) {
  spdlog::warn("event=cluster_node_gone node={} why={} nodes={}", node, why,
               directory_.nodes().size());
  links_.chat([&](ChatHub& hub) { hub.peerNodeGone(node); });
}

void ClusterNode::shareAllPresence() {
  std::vector<PeerPresence> all;
  // Relies on chat running the function before it returns, as `all` is read right after.
  // Publishing then happens outside this call into the hub.
  links_.chat([&](ChatHub& hub) { all = hub.localPresence(); });
  for (const auto& p : all) presenceChanged(p);
}

// ---- beats -----------------------------------------------------------------------------------

void ClusterNode::beatLoop() {
  std::unique_lock lock(stopMutex_);
  // False means a beat interval passed without a stop; true means stopping_ is set and ends the
  // loop without another beat.
  while (!stopSignal_.wait_for(lock, options_.beat, [this] { return stopping_; })) {
    // Released during the beat, so that leave() and the destructor can set stopping_ while it
    // publishes or waits for the chat.
    lock.unlock();
    beatOnce();
    lock.lock();
  }
}

void ClusterNode::beatOnce() {
  bus_.publish(kBeatSubject, encode(NodeNote{options_.nodeId, options_.url}));
  // Expiry is checked once a beat: with 500 ms beats and a 2000 ms time-out, a silent peer goes
  // about 2000 to 2500 ms after its last beat.
  for (const auto& node : directory_.expire(NodeDirectory::Clock::now())) {
    peerGone(node, "silent");
    // A peer that was only slow or cut off learns from this that it must send its presence again.
    bus_.publish(kForgotSubject, encode(NodeNote{node, {}}));
  }
}

// ---- what goes out ---------------------------------------------------------------------------

void ClusterNode::presenceChanged(const PeerPresence& presence) {
  bus_.publish(kPresenceSubject, encode(PresenceNote{options_.nodeId, presence}));
}

void ClusterNode::sendPrivate(const std::string& node, const std::string& from,
                              const std::string& target, const std::string& text) {
  bus_.publish(privateSubject(node), encode(PrivateNote{from, target, text}));
}

void ClusterNode::friendsChanged(const std::string& user, const std::vector<std::string>& friends) {
  bus_.publish(kFriendsSubject, encode(FriendsNote{user, friends}));
}

void ClusterNode::epochRaised(const std::string& player, std::int64_t epoch,
                              std::int64_t changedAt) {
  bus_.publish(kEpochSubject, encode(EpochNote{player, epoch, changedAt}));
}

void ClusterNode::balanceBooked(const std::string& player, std::int64_t balance) {
  bus_.publish(kBalanceSubject, encode(BalanceNote{player, balance}));
}

// The returned function holds `this`, so it must not be called after the node is destroyed.
RoomPlacement ClusterNode::placement() {
  return [this](const std::string& key) {
    // Cut off, this node would take every key for its own and split the tables.
    if (!bus_.connected()) return RoomHome{RoomHome::Where::Unknown, {}};
    auto url = directory_.elsewhere(key);
    if (!url) return RoomHome{};
    return RoomHome{RoomHome::Where::Elsewhere, std::move(*url)};
  };
}

}  // namespace zx::server::cluster
