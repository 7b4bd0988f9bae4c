/*
 * Tracks chat connections, decides who sees whose presence, and delivers private messages here or
 * through another node. Bytes are split into frames, decoded and dispatched by State::handle() to
 * the on() overload of the message; a connection must pass Connect before anything else is
 * accepted. Presence and private messages both go through mayWatch(), which reads the watched
 * user's own friends list, not the watcher's. Users of other nodes live in `remote` and count only
 * while the user has no connection here. Nothing locks, so calls into the hub must not overlap.
 */
#include "server/core/chat_hub.h"

#include <spdlog/spdlog.h>

#include <set>
#include <unordered_map>

#include "protocol/chat_codec.h"
#include "rules/text_rules.h"
#include "server/core/connect_check.h"

namespace zx::server {

namespace ch = protocol::chat;
using ch::Errc;
using ch::Status;

namespace {

// One open connection. The status starts as Offline, so a user who has just connected is shown
// offline until the first SetStatus. `watching` mirrors State::watchers: an id in one must be in
// the other, so both change together.
struct ChatConn {
  Outbox* out = nullptr;
  bool authed = false;
  std::string userId;
  Status status = Status::Offline;
  bool hasMessage = false;
  std::string message;
  std::set<std::string> channels;
  std::set<std::string> watching;
};

// What watchers see: an invisible user looks offline.
Status visible(Status s) { return s == Status::Invisible ? Status::Offline : s; }
// Carries no message, so a watcher cannot tell a hidden user from an absent one by leftover text.
ch::StatusUpdate offline(const std::string& userId) {
  return ch::StatusUpdate{userId, Status::Offline, false, {}};
}
// Leaves out the user id: both sides are always views of the same user.
bool sameUpdate(const ch::StatusUpdate& a, const ch::StatusUpdate& b) {
  return a.status == b.status && a.hasMessage == b.hasMessage && a.message == b.message;
}

// A user connected to another node, as that node last told.
struct RemoteUser {
  // The node that last reported the user; another node's "offline" must not remove the entry.
  std::string node;
  Status status = Status::Offline;
  bool hasMessage = false;
  std::string message;
  std::set<std::string> friends;
};

}  // namespace

// The hub's whole state. `byUser` names at most one connection per player, an authenticated one
// that is still in `conns`; the conns.at(byUser...) lookups rely on that and would throw
// otherwise.
struct ChatHub::State {
  const TokenSigner& tokens;
  RealtimeSettings cfg;
  NowFn now;
  ConnectionId nextId = 1;
  std::unordered_map<ConnectionId, ChatConn> conns;
  std::unordered_map<std::string, ConnectionId> byUser;
  std::unordered_map<std::string, std::set<ConnectionId>>
      watchers;  // watched user -> watching connections
  // Connected users' friends lists: who may see their presence. Missing until it arrives.
  std::unordered_map<std::string, std::set<std::string>> friendsOf;
  FriendsRequest requestFriends;
  ChatStats counters;
  ChatPeers* peers = nullptr;
  std::unordered_map<std::string, RemoteUser> remote;  // users of other nodes

  State(const TokenSigner& t, RealtimeSettings c, NowFn n)
      : tokens(t), cfg(std::move(c)), now(std::move(n)) {}

  static void send(Outbox* out, const ch::ServerMessage& m) { out->send(ch::encodeShared(m)); }
  void error(ChatConn& c, Errc code, std::string message) {
    send(c.out, ch::Error{code, std::move(message), false});
  }

  void closeConn(ConnectionId id, Errc code, const std::string& message) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    // Copied out because drop() destroys the ChatConn, while the outbox is still needed to close.
    // The error goes out before the close, and the connection is forgotten by then, so a
    // disconnect() that follows finds nothing to do.
    Outbox* out = it->second.out;
    spdlog::info("chat: closing connection {} ({}): {}", id, ch::describe(code), message);
    send(out, ch::Error{code, message, true});
    drop(id);
    out->close(message);
  }

  void drop(ConnectionId id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    ChatConn& c = it->second;
    // Must come before the entry leaves `conns`: changeSeen() looks up each watcher with
    // conns.at() and would throw on a stale id. It also keeps a user who watches themselves from
    // being notified on the closing connection.
    for (const auto& friendId : c.watching) unwatch(id, friendId);
    if (c.authed) {
      auto u = byUser.find(c.userId);
      if (u != byUser.end() && u->second == id) {
        // Watchers now see what another node says of the user, or Offline.
        changeSeen(c.userId, [&] {
          // Both go in one step, so that mayWatch() and currentStatus() fall back to the `remote`
          // entry together. If the player has already moved to another node with the same status
          // and friends, watchers see no change and get no message.
          byUser.erase(u);
          friendsOf.erase(c.userId);
        });
        if (peers)
          peers->presenceChanged(PeerPresence{c.userId, false, Status::Offline, false, {}, {}});
      }
    }
    conns.erase(it);
  }

  void unwatch(ConnectionId id, const std::string& friendId) {
    auto w = watchers.find(friendId);
    if (w == watchers.end()) return;
    w->second.erase(id);
    if (w->second.empty()) watchers.erase(w);
  }

  // A user's presence is theirs: only the players on their friends list see it. The same
  // players may send it private messages (invitations among them): strangers may not.
  bool mayWatch(const std::string& watcher, const std::string& userId) const {
    // The list of a user connected here wins over one reported by another node, which may be
    // older.
    if (auto f = friendsOf.find(userId); f != friendsOf.end()) return f->second.count(watcher);
    if (byUser.count(userId)) return false;  // its list has not arrived yet
    auto r = remote.find(userId);
    return r != remote.end() && r->second.friends.count(watcher);
  }

  void notifyWatchers(const std::string& userId, const ch::StatusUpdate& update) {
    auto w = watchers.find(userId);
    if (w == watchers.end()) return;
    // Encoded once and shared by all recipients. Permission is checked per watcher because
    // AddFriends accepts ids the sender may not see.
    auto frame = ch::encodeShared(update);
    for (ConnectionId watcher : w->second)
      if (auto c = conns.find(watcher); c != conns.end() && mayWatch(c->second.userId, userId))
        c->second.out->send(frame);
  }

  // What `watcher` sees of `userId`: Offline unless it may watch.
  ch::StatusUpdate statusFor(const std::string& watcher, const std::string& userId) const {
    return mayWatch(watcher, userId) ? currentStatus(userId) : offline(userId);
  }

  void setFriends(const std::string& userId, std::vector<std::string> friends) {
    if (!byUser.count(userId)) return;  // gone meanwhile; asked again when it connects
    // On the first list after a connect `before` is empty, so each watcher named in the new list
    // counts as newly allowed and gets the current status.
    std::set<std::string> before = std::move(friendsOf[userId]);
    friendsOf[userId] = std::set<std::string>(friends.begin(), friends.end());
    // Shared before the early return below: other nodes need the list even for an invisible user,
    // since it also decides whose private messages may pass.
    share(userId);
    if (visible(conns.at(byUser.at(userId)).status) == Status::Offline)
      return;  // looks the same to all
    auto w = watchers.find(userId);
    if (w == watchers.end()) return;
    for (ConnectionId watcher : w->second) {
      auto c = conns.find(watcher);
      // Skips watchers whose permission stayed the same. One added to the list gets the real
      // status, one removed gets Offline.
      if (c == conns.end() || before.count(c->second.userId) == mayWatch(c->second.userId, userId))
        continue;
      send(c->second.out, statusFor(c->second.userId, userId));
    }
  }

  ch::StatusUpdate currentStatus(const std::string& userId) const {
    auto u = byUser.find(userId);
    // Without a connection here the answer comes from what another node reported, if anything.
    if (u == byUser.end()) {
      auto r = remote.find(userId);
      if (r == remote.end() || r->second.status == Status::Offline) return offline(userId);
      return ch::StatusUpdate{userId, r->second.status, r->second.hasMessage, r->second.message};
    }
    const ChatConn& c = conns.at(u->second);
    const Status s = visible(c.status);
    if (s == Status::Offline) return offline(userId);
    return ch::StatusUpdate{userId, s, c.hasMessage, c.message};
  }

  bool validId(const std::string& s) const {
    return !s.empty() && s.size() <= cfg.maxIdBytes && rules::isCleanName(s);
  }

  // ---- handlers ----
  void on(ConnectionId id, ChatConn& c, const ch::Connect& m) {
    if (c.authed) return error(c, Errc::AlreadyConnected, "already connected");
    if (auto why = checkConnectNames(m.userId, m.username, m.appId, m.appVersion, cfg.maxIdBytes))
      return closeConn(id, Errc::InvalidRequest, *why);
    // The game connects chat with the token it got for the room service's app id, so
    // only signature, expiry and player are checked here.
    auto claims = tokens.verify(m.token, now());
    if (auto* e = std::get_if<TokenError>(&claims))
      return closeConn(id, Errc::BadToken, describe(*e));
    // A valid token proves only its own player, so the claimed user id has to match it.
    if (std::get<RealtimeClaims>(claims).playerId != m.userId)
      return closeConn(id, Errc::BadToken, "token belongs to another player");
    // Comes after the checks, so a refused connect leaves the player's open connection alone. The
    // old one is dropped before `byUser` is overwritten, because drop() cleans up a user only
    // while `byUser` still points at that connection.
    if (auto old = byUser.find(m.userId); old != byUser.end())
      closeConn(old->second, Errc::ConnectedElsewhere, "the same player connected again");
    c.authed = true;
    c.userId = m.userId;
    byUser[m.userId] = id;
    send(c.out, ch::Connected{m.userId});
    // Last, because setFriends() ignores users missing from `byUser`; a callback that answers at
    // once would otherwise be lost.
    if (requestFriends) requestFriends(m.userId);
  }

  void on(ConnectionId, ChatConn& c, const ch::Subscribe& m) {
    for (const auto& name : m.channels)
      if (!validId(name))
        return error(c, Errc::InvalidRequest,
                     "channel names: 1 to 128 bytes of UTF-8 without control characters");
    // The limit is tested on a merged copy, so a refused request changes nothing and names already
    // subscribed are not counted twice.
    std::set<std::string> all = c.channels;
    all.insert(m.channels.begin(), m.channels.end());
    if (all.size() > cfg.maxChannels) return error(c, Errc::InvalidRequest, "too many channels");
    c.channels = std::move(all);
    send(c.out, ch::Subscribed{m.channels});
  }

  void on(ConnectionId, ChatConn& c, const ch::SetStatus& m) {
    if (m.message.size() > cfg.maxChatTextBytes)
      return error(c, Errc::InvalidRequest, "status message too long");
    if (!rules::isValidUtf8(m.message))
      return error(c, Errc::InvalidRequest, "status message is not valid UTF-8");
    // Compared as watchers see it: going from Offline to Invisible tells nobody, while going from
    // a visible status to Invisible sends them an Offline update.
    const Status before = visible(c.status);
    c.status = m.status;
    c.hasMessage = m.hasMessage;
    c.message = m.hasMessage ? m.message : std::string();
    if (before == Status::Offline && visible(c.status) == Status::Offline)
      return;  // still looks offline
    notifyWatchers(c.userId, currentStatus(c.userId));
    share(c.userId);
  }

  void on(ConnectionId, ChatConn& c, const ch::SendPrivate& m) {
    if (!validId(m.target))
      return error(c, Errc::InvalidRequest, "target user id empty, too long or not a name");
    if (m.text.size() > cfg.maxChatTextBytes)
      return error(c, Errc::InvalidRequest, "message too long");
    if (!rules::isValidUtf8(m.text))
      return error(c, Errc::InvalidRequest, "message is not valid UTF-8");
    // Sorted, so both directions share one channel name: "bob" writing to "ann" and "ann" writing
    // to "bob" both give "ann:bob".
    const std::string& a = std::min(c.userId, m.target);
    const std::string& b = std::max(c.userId, m.target);
    auto frame = ch::encodeShared(ch::PrivateMessage{c.userId, m.text, a + ":" + b});
    ++counters.privateMessages;
    // A message to oneself is delivered by the echo below alone, otherwise it would arrive twice.
    if (m.target != c.userId) {
      if (auto t = byUser.find(m.target); t != byUser.end()) {
        if (mayWatch(c.userId, m.target))
          conns.at(t->second).out->send(frame);
        else
          ++counters.privateMessagesWithheld;
      } else if (auto r = remote.find(m.target); r != remote.end() && peers) {
        if (mayWatch(c.userId, m.target))
          peers->sendPrivate(r->second.node, c.userId, m.target, m.text);
        else
          ++counters.privateMessagesWithheld;
      }
    }
    // Echoed either way, so a sender learns neither who is online nor who listed them.
    c.out->send(frame);
  }

  void on(ConnectionId id, ChatConn& c, const ch::AddFriends& m) {
    for (const auto& f : m.userIds)
      if (!validId(f))
        return error(c, Errc::InvalidRequest, "friend id empty, too long or not a name");
    std::set<std::string> all = c.watching;
    all.insert(m.userIds.begin(), m.userIds.end());
    if (all.size() > cfg.maxWatchedFriends)
      return error(c, Errc::InvalidRequest, "too many watched friends");
    for (const auto& f : m.userIds) {
      // The reverse index is touched only for a new id, but each listed id is answered, even one
      // already watched, so a client can ask again for a current status.
      if (c.watching.insert(f).second) watchers[f].insert(id);
      send(c.out, statusFor(c.userId, f));
    }
  }

  void on(ConnectionId id, ChatConn& c, const ch::RemoveFriends& m) {
    for (const auto& f : m.userIds)
      if (c.watching.erase(f)) unwatch(id, f);
  }

  // ---- other nodes ----
  PeerPresence presenceOf(const std::string& userId) const {
    PeerPresence p;
    p.userId = userId;
    // `online` means connected to this node and is separate from the status: an invisible user is
    // sent as online with status Offline, so other nodes can still route private messages here.
    p.online = true;
    const ChatConn& c = conns.at(byUser.at(userId));
    p.status = visible(c.status);
    p.hasMessage = c.hasMessage;
    p.message = c.message;
    if (auto f = friendsOf.find(userId); f != friendsOf.end())
      p.friends.assign(f->second.begin(), f->second.end());
    return p;
  }

  void share(const std::string& userId) {
    if (peers && byUser.count(userId)) peers->presenceChanged(presenceOf(userId));
  }

  // Applies `change` to what watchers of `userId` see, and tells each whose view it changed.
  template <class Change>
  void changeSeen(const std::string& userId, Change change) {
    // Each watcher's view is taken before the change, since afterwards the old status and friends
    // list are gone. Comparing views rather than statuses also catches permission changes and
    // avoids repeats.
    std::vector<std::pair<ConnectionId, ch::StatusUpdate>> before;
    if (auto w = watchers.find(userId); w != watchers.end())
      for (ConnectionId watcher : w->second)
        before.emplace_back(watcher, statusFor(conns.at(watcher).userId, userId));
    change();
    for (const auto& [watcher, seen] : before) {
      auto c = conns.find(watcher);
      if (c == conns.end()) continue;
      ch::StatusUpdate now = statusFor(c->second.userId, userId);
      if (!sameUpdate(seen, now)) send(c->second.out, now);
    }
  }

  void peerPresence(const std::string& node, const PeerPresence& p) {
    if (!validId(p.userId))
      return spdlog::warn("chat: presence from node {} dropped: bad user id", node);
    // If the user is also connected here, the entry is stored but changes no view until that
    // connection drops.
    changeSeen(p.userId, [&] {
      if (!p.online) {
        // Only the node that has the user may say it left: a move to another node may overtake.
        if (auto r = remote.find(p.userId); r != remote.end() && r->second.node == node)
          remote.erase(r);
        return;
      }
      RemoteUser& r = remote[p.userId];
      r.node = node;
      r.status = visible(p.status);
      r.hasMessage = p.hasMessage;
      r.message = p.hasMessage ? p.message : std::string();
      r.friends = std::set<std::string>(p.friends.begin(), p.friends.end());
    });
  }

  void peerNodeGone(const std::string& node) {
    // Collected first, as erasing from `remote` inside the loop over it would invalidate the
    // iterator.
    std::vector<std::string> gone;
    for (const auto& [userId, r] : remote)
      if (r.node == node) gone.push_back(userId);
    for (const auto& userId : gone) changeSeen(userId, [&] { remote.erase(userId); });
  }

  void peerPrivate(const std::string& from, const std::string& target, const std::string& text) {
    auto t = byUser.find(target);
    if (t == byUser.end()) return;  // gone meanwhile
    if (!validId(from) || text.size() > cfg.maxChatTextBytes || !rules::isValidUtf8(text))
      return spdlog::warn("chat: private message from another node dropped: malformed");
    // Checked again although the sending node did so: its copy of the target's friends list may be
    // out of date.
    if (!mayWatch(from, target)) {
      ++counters.privateMessagesWithheld;
      return;
    }
    const std::string& a = std::min(from, target);
    const std::string& b = std::max(from, target);
    ++counters.privateMessages;
    conns.at(t->second).out->send(ch::encodeShared(ch::PrivateMessage{from, text, a + ":" + b}));
  }

  void handle(ConnectionId id, const ch::ClientMessage& message) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    ChatConn& c = it->second;
    if (!c.authed && !std::holds_alternative<ch::Connect>(message))
      return closeConn(id, Errc::NotAuthenticated, "connect with a realtime token first");
    std::visit([&](const auto& m) { on(id, c, m); }, message);
  }
};

ChatHub::ChatHub(const TokenSigner& tokens, RealtimeSettings settings, NowFn now)
    : s_(std::make_unique<State>(tokens, std::move(settings), std::move(now))) {}
ChatHub::~ChatHub() = default;

ConnectionId ChatHub::open(Outbox& out) {
  // Ids count up and are not reused, so a late call for a closed connection finds nothing. The
  // outbox is kept as a pointer and must outlive the connection.
  const ConnectionId id = s_->nextId++;
  ChatConn c;
  c.out = &out;
  s_->conns.emplace(id, std::move(c));
  return id;
}

void ChatHub::receive(ConnectionId id, const ch::ClientMessage& message) {
  s_->handle(id, message);
}

void ChatHub::receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return s_->closeConn(id, Errc::ProtocolError, "empty message");
  // The connection is looked up again before each frame, because handling one may have closed it;
  // the remaining bytes are then ignored.
  while (!bytes.empty() && s_->conns.count(id)) {
    auto frame = protocol::nextFrame(bytes);
    if (!frame) return s_->closeConn(id, Errc::ProtocolError, protocol::describe(frame.error()));
    auto message = ch::decodeClient(frame.value());
    if (!message)
      return s_->closeConn(id, Errc::ProtocolError, protocol::describe(message.error()));
    s_->handle(id, message.value());
  }
}

void ChatHub::disconnect(ConnectionId id) { s_->drop(id); }

// Needed before players connect: until a list arrives, a user connected here looks offline to
// everyone and receives no private messages from others.
void ChatHub::onFriendsNeeded(FriendsRequest request) { s_->requestFriends = std::move(request); }

void ChatHub::setFriends(const std::string& userId, std::vector<std::string> friends) {
  s_->setFriends(userId, std::move(friends));
}

void ChatHub::closeAll(const std::string& reason) {
  // Ids are copied because closeConn() erases from `conns`.
  std::vector<ConnectionId> ids;
  for (auto& [id, c] : s_->conns) ids.push_back(id);
  for (ConnectionId id : ids) s_->closeConn(id, Errc::ServerShutdown, reason);
}

// Announces nobody by itself; localPresence() gives the users already connected.
void ChatHub::joinPeers(ChatPeers* peers) { s_->peers = peers; }

void ChatHub::peerPresence(const std::string& node, const PeerPresence& presence) {
  s_->peerPresence(node, presence);
}

void ChatHub::peerNodeGone(const std::string& node) { s_->peerNodeGone(node); }

void ChatHub::peerPrivate(const std::string& from, const std::string& target,
                          const std::string& text) {
  s_->peerPrivate(from, target, text);
}

std::vector<PeerPresence> ChatHub::localPresence() const {
  std::vector<PeerPresence> out;
  for (const auto& [userId, id] : s_->byUser) out.push_back(s_->presenceOf(userId));
  return out;
}

bool ChatHub::isAuthenticated(ConnectionId id) const {
  auto it = s_->conns.find(id);
  return it != s_->conns.end() && it->second.authed;
}

ChatStats ChatHub::stats() const {
  ChatStats st = s_->counters;
  // Taken from the maps at call time, so these two cannot drift from the real state.
  st.connections = s_->conns.size();
  st.authenticated = s_->byUser.size();
  return st;
}

}  // namespace zx::server
