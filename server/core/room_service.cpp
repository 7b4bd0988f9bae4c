#include "server/core/room_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "protocol/room_codec.h"
#include "server/core/credentials.h"

namespace zx::server {

namespace rm = protocol::room;
using rm::Errc;

namespace {

struct Member {
  std::int32_t actor = 0;
  ConnectionId conn = 0;
  Outbox* out = nullptr;
  std::string name;
};

struct Room {
  std::string name;
  std::uint64_t seq = 0;  // creation order: random join picks the oldest match
  rm::Properties props;
  std::vector<std::string> lobbyProps;
  std::uint8_t maxMembers = 0;
  bool open = true;
  bool visible = true;
  std::vector<Member> members;  // ascending actor
  std::int32_t nextActor = 1;
  std::int32_t host = 0;
  bool listed = false;  // what the lobby was last told

  bool full() const { return members.size() >= maxMembers; }
  bool listable() const { return open && visible; }
  bool joinable() const { return open && visible && !full(); }
};

struct Conn {
  Outbox* out = nullptr;
  bool authed = false;
  std::string userId;
  bool inLobby = false;
  Room* room = nullptr;
  std::int32_t actor = 0;  // in `room`
};

}  // namespace

struct RoomService::State {
  const TokenSigner& tokens;
  RealtimeSettings cfg;
  NowFn now;
  ConnectionId nextId = 1;
  std::uint64_t nextSeq = 1;
  std::unordered_map<ConnectionId, Conn> conns;
  std::unordered_map<std::string, ConnectionId> byUser;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::map<std::uint64_t, Room*> joinable;  // open, visible, with a free seat; by age
  std::unordered_map<ConnectionId, Outbox*> lobby;
  std::map<std::string, rm::RoomInfo> pendingLobby;  // batching: latest info per changed room
  RoomStats counters;

  State(const TokenSigner& t, RealtimeSettings c, NowFn n) : tokens(t), cfg(std::move(c)), now(std::move(n)) {}

  // ---- sending ----
  static void send(Outbox* out, const rm::ServerMessage& m) { sendFrame(out, rm::encodeShared(m)); }
  // The core's limits keep every message below the frame ceiling; should one still exceed it,
  // the encoder gives nothing and it is dropped here rather than break the peer's decoder.
  static void sendFrame(Outbox* out, const protocol::SharedFrame& frame) {
    if (frame->empty()) return spdlog::error("rooms: dropped a message over the frame ceiling");
    out->send(frame);
  }
  void sendLobby(const rm::RoomListUpdate& update) {
    auto frame = rm::encodeShared(update);
    for (auto& [id, out] : lobby) sendFrame(out, frame);
  }
  void sendTo(Conn& c, const rm::ServerMessage& m) { send(c.out, m); }
  void error(Conn& c, Errc code, std::string message) { sendTo(c, rm::Error{code, std::move(message), false}); }

  void closeConn(ConnectionId id, Errc code, const std::string& message) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Outbox* out = it->second.out;
    spdlog::info("rooms: closing connection {} ({}): {}", id, rm::describe(code), message);
    send(out, rm::Error{code, message, true});
    drop(id);
    out->close(message);
  }

  // Forgets a connection: out of its room and the lobby.
  void drop(ConnectionId id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    if (c.room) leaveRoom(id, c, false);
    lobby.erase(id);
    if (c.authed) {
      auto u = byUser.find(c.userId);
      if (u != byUser.end() && u->second == id) byUser.erase(u);
    }
    conns.erase(it);
  }

  // ---- lobby ----
  static rm::RoomInfo info(const Room& r, bool removed) {
    rm::RoomInfo i{r.name, {}, static_cast<std::uint8_t>(r.members.size()), r.maxMembers, r.open, r.visible, removed};
    for (const auto& key : r.lobbyProps)
      if (auto p = r.props.find(key); p != r.props.end()) i.listed.insert(*p);
    return i;
  }

  void broadcastLobby(rm::RoomInfo i) {
    if (lobby.empty()) return;  // whoever joins later gets the full list
    if (cfg.batchLobbyUpdates) {
      pendingLobby[i.name] = std::move(i);
      return;
    }
    sendLobby(rm::RoomListUpdate{false, {std::move(i)}});
  }

  void flushLobby() {
    if (pendingLobby.empty()) return;
    std::vector<rm::RoomInfo> changed;
    for (auto& [name, info] : pendingLobby) changed.push_back(std::move(info));
    pendingLobby.clear();
    for (const auto& update : rm::splitRoomList(false, std::move(changed), cfg.roomListChunk, cfg.roomListFrameBytes))
      sendLobby(update);
  }

  // Brings the lobby and the random-join index up to date after any change of `r`.
  void roomChanged(Room& r, bool removed = false) {
    if (!removed && r.joinable()) joinable[r.seq] = &r;
    else joinable.erase(r.seq);
    const bool listNow = !removed && r.listable();
    if (listNow) broadcastLobby(info(r, false));
    else if (r.listed) broadcastLobby(info(r, true));
    r.listed = listNow;
  }

  void sendFullList(Conn& c) {
    std::vector<rm::RoomInfo> listed;
    for (auto& [name, room] : rooms)
      if (room->listable()) listed.push_back(info(*room, false));
    for (const auto& update : rm::splitRoomList(true, std::move(listed), cfg.roomListChunk, cfg.roomListFrameBytes))
      sendTo(c, update);
  }

  // ---- rooms ----
  void broadcastRoom(Room& r, const rm::ServerMessage& m, ConnectionId except = 0) {
    auto frame = rm::encodeShared(m);
    for (auto& mem : r.members)
      if (mem.conn != except) sendFrame(mem.out, frame);
  }

  rm::RoomState state(const Room& r, std::int32_t ownActor) const {
    rm::RoomState s{r.name, r.props, r.lobbyProps, r.maxMembers, r.open, r.visible, {}, r.host, ownActor};
    for (const auto& m : r.members) s.members.push_back({m.actor, m.name});
    return s;
  }

  void enter(ConnectionId id, Conn& c, Room& r) {
    lobby.erase(id);
    c.inLobby = false;
    const std::int32_t actor = r.nextActor++;
    r.members.push_back(Member{actor, id, c.out, c.userId});
    if (r.host == 0) r.host = actor;
    c.room = &r;
    c.actor = actor;
    sendTo(c, rm::Joined{state(r, actor)});
    broadcastRoom(r, rm::MemberEntered{{actor, c.userId}}, id);
    roomChanged(r);
  }

  void leaveRoom(ConnectionId id, Conn& c, bool answer) {
    Room& r = *c.room;
    c.room = nullptr;
    auto it = std::find_if(r.members.begin(), r.members.end(), [id](const Member& m) { return m.conn == id; });
    const std::int32_t actor = it->actor;
    r.members.erase(it);
    if (answer) sendTo(c, rm::Left{});
    if (r.members.empty()) {
      roomChanged(r, true);
      rooms.erase(r.name);
      return;
    }
    broadcastRoom(r, rm::MemberLeft{actor});
    if (r.host == actor) {
      r.host = r.members.front().actor;  // members are kept in actor order
      broadcastRoom(r, rm::HostChanged{r.host});
    }
    roomChanged(r);
  }

  std::optional<std::string> checkProperties(const rm::Properties& props) const {
    if (props.size() > cfg.maxPropertyCount) return "too many properties";
    for (const auto& [k, v] : props)
      if (k.empty() || k.size() > cfg.maxPropertyKeyBytes || v.size() > cfg.maxPropertyValueBytes)
        return "property " + k.substr(0, 64) + " empty or over its size limit";
    return std::nullopt;
  }

  std::optional<std::string> checkListed(const rm::Properties& props, const std::vector<std::string>& listed) const {
    std::size_t bytes = 0;
    for (const auto& key : listed)
      if (auto p = props.find(key); p != props.end()) bytes += p->first.size() + p->second.size();
    if (bytes <= cfg.maxListedPropertyBytes) return std::nullopt;
    return "lobby-listed properties take " + std::to_string(bytes) + " bytes, at most " +
           std::to_string(cfg.maxListedPropertyBytes) + " allowed";
  }

  static bool listedChange(const Room& r, const rm::Properties& changes) {
    for (const auto& [k, v] : changes)
      if (std::find(r.lobbyProps.begin(), r.lobbyProps.end(), k) != r.lobbyProps.end()) return true;
    return false;
  }

  std::string uniqueName() {
    for (;;) {
      std::string name = "r" + randomHex(8);
      if (!rooms.count(name)) return name;
    }
  }

  static bool matches(const Room& r, const rm::Properties& expected) {
    for (const auto& [k, v] : expected) {
      if (std::find(r.lobbyProps.begin(), r.lobbyProps.end(), k) == r.lobbyProps.end()) return false;
      auto p = r.props.find(k);
      if (p == r.props.end() || p->second != v) return false;
    }
    return true;
  }

  // ---- handlers ----
  void on(ConnectionId id, Conn& c, const rm::Connect& m) {
    if (c.authed) return error(c, Errc::AlreadyConnected, "already connected");
    if (m.userId.empty() || m.userId.size() > cfg.maxIdBytes || m.appId.size() > cfg.maxIdBytes ||
        m.appVersion.size() > cfg.maxIdBytes)
      return closeConn(id, Errc::InvalidRequest, "user id, app id or version missing or too long");
    auto claims = tokens.verify(m.token, now());
    if (auto* e = std::get_if<TokenError>(&claims)) return closeConn(id, Errc::BadToken, describe(*e));
    const auto& cl = std::get<RealtimeClaims>(claims);
    if (cl.playerId != m.userId) return closeConn(id, Errc::BadToken, "token belongs to another player");
    if (cl.appId != m.appId) return closeConn(id, Errc::BadToken, "token issued for another application");
    if (auto old = byUser.find(m.userId); old != byUser.end())
      closeConn(old->second, Errc::ConnectedElsewhere, "the same player connected again");
    c.authed = true;
    c.userId = m.userId;
    byUser[m.userId] = id;
    sendTo(c, rm::Connected{m.userId});
  }

  void on(ConnectionId id, Conn& c, const rm::JoinLobby&) {
    if (c.room) return error(c, Errc::AlreadyInRoom, "leave the room before joining the lobby");
    c.inLobby = true;
    lobby[id] = c.out;
    sendTo(c, rm::LobbyJoined{});
    sendFullList(c);
  }

  void on(ConnectionId id, Conn& c, const rm::JoinRandom& m) {
    if (c.room) return sendTo(c, rm::JoinRandomFailed{Errc::AlreadyInRoom, "already in a room"});
    for (auto& [seq, room] : joinable)
      if (matches(*room, m.expected)) return enter(id, c, *room);
    sendTo(c, rm::JoinRandomFailed{Errc::NoMatch, "no open room matches"});
  }

  void on(ConnectionId id, Conn& c, const rm::Create& m) {
    auto fail = [&](Errc code, std::string why) { sendTo(c, rm::CreateFailed{code, std::move(why)}); };
    if (c.room) return fail(Errc::AlreadyInRoom, "already in a room");
    if (m.name.size() > cfg.maxRoomNameBytes) return fail(Errc::InvalidRequest, "room name too long");
    if (m.maxMembers > cfg.maxRoomMembers) return fail(Errc::InvalidRequest, "too many members");
    if (auto why = checkProperties(m.properties)) return fail(Errc::InvalidRequest, *why);
    if (m.lobbyProperties.size() > cfg.maxPropertyCount) return fail(Errc::InvalidRequest, "too many listed properties");
    if (auto why = checkListed(m.properties, m.lobbyProperties)) return fail(Errc::InvalidRequest, *why);
    if (!m.name.empty() && rooms.count(m.name)) return fail(Errc::NameTaken, "a room of that name exists");
    auto room = std::make_unique<Room>();
    room->name = m.name.empty() ? uniqueName() : m.name;
    room->seq = nextSeq++;
    room->props = m.properties;
    room->lobbyProps = m.lobbyProperties;
    room->maxMembers = m.maxMembers == 0 ? cfg.maxRoomMembers : m.maxMembers;
    room->open = m.isOpen;
    room->visible = m.isVisible;
    Room& r = *room;
    rooms.emplace(r.name, std::move(room));
    sendTo(c, rm::Created{r.name});
    enter(id, c, r);
  }

  void on(ConnectionId id, Conn& c, const rm::Join& m) {
    auto fail = [&](Errc code, std::string why) { sendTo(c, rm::JoinFailed{code, std::move(why)}); };
    if (c.room) return fail(Errc::AlreadyInRoom, "already in a room");
    auto it = rooms.find(m.name);
    if (it == rooms.end()) return fail(Errc::RoomMissing, "no room of that name");
    if (!it->second->open) return fail(Errc::RoomClosed, "the room is closed");
    if (it->second->full()) return fail(Errc::RoomFull, "the room is full");
    enter(id, c, *it->second);
  }

  void on(ConnectionId id, Conn& c, const rm::Leave&) {
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    leaveRoom(id, c, true);
  }

  void on(ConnectionId, Conn& c, const rm::SetProperties& m) {
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    Room& r = *c.room;
    rm::Properties merged = r.props;
    for (const auto& [k, v] : m.changes) merged[k] = v;
    if (auto why = checkProperties(merged)) return error(c, Errc::InvalidRequest, *why);
    if (auto why = checkListed(merged, r.lobbyProps)) return error(c, Errc::InvalidRequest, *why);
    r.props = std::move(merged);
    broadcastRoom(r, rm::PropertiesChanged{m.changes});
    // The lobby sees listed properties only: other changes would resend what it has.
    if (listedChange(r, m.changes)) roomChanged(r);
  }

  void on(ConnectionId, Conn& c, const rm::SetFlags& m) {
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    Room& r = *c.room;
    r.open = m.isOpen.value_or(r.open);
    r.visible = m.isVisible.value_or(r.visible);
    broadcastRoom(r, rm::FlagsChanged{r.open, r.visible});
    roomChanged(r);
  }

  // Not const: the content moves into the outgoing frame instead of being copied.
  void on(ConnectionId id, Conn& c, rm::RaiseEvent& m) {
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    if (auto* text = std::get_if<std::string>(&m.content); text && text->size() > cfg.maxEventTextBytes)
      return error(c, Errc::InvalidRequest, "event text too long");
    Room& r = *c.room;
    // Encoded once; every recipient gets the same buffer.
    auto frame = rm::encodeShared(rm::Event{m.code, std::move(m.content), c.actor});
    ++counters.eventsIn;
    for (auto& mem : r.members)
      if (mem.conn != id) {
        sendFrame(mem.out, frame);
        ++counters.eventsDelivered;
      }
  }

  void handle(ConnectionId id, rm::ClientMessage& message) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    if (!c.authed && !std::holds_alternative<rm::Connect>(message))
      return closeConn(id, Errc::NotAuthenticated, "connect with a realtime token first");
    std::visit([&](auto& m) { on(id, c, m); }, message);
  }
};

RoomService::RoomService(const TokenSigner& tokens, RealtimeSettings settings, NowFn now)
    : s_(std::make_unique<State>(tokens, std::move(settings), std::move(now))) {}
RoomService::~RoomService() = default;

ConnectionId RoomService::open(Outbox& out) {
  const ConnectionId id = s_->nextId++;
  Conn c;
  c.out = &out;
  s_->conns.emplace(id, std::move(c));
  return id;
}

void RoomService::receive(ConnectionId id, rm::ClientMessage message) { s_->handle(id, message); }

void RoomService::receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return s_->closeConn(id, Errc::ProtocolError, "empty message");
  while (!bytes.empty() && s_->conns.count(id)) {
    auto frame = protocol::nextFrame(bytes);
    if (!frame) return s_->closeConn(id, Errc::ProtocolError, protocol::describe(frame.error()));
    auto message = rm::decodeClient(frame.value());
    if (!message) return s_->closeConn(id, Errc::ProtocolError, protocol::describe(message.error()));
    s_->handle(id, message.value());
  }
}

void RoomService::disconnect(ConnectionId id) { s_->drop(id); }

void RoomService::flushLobby() { s_->flushLobby(); }

void RoomService::closeAll(const std::string& reason) {
  std::vector<ConnectionId> ids;
  for (auto& [id, c] : s_->conns) ids.push_back(id);
  for (ConnectionId id : ids) s_->closeConn(id, Errc::ServerShutdown, reason);
}

bool RoomService::isAuthenticated(ConnectionId id) const {
  auto it = s_->conns.find(id);
  return it != s_->conns.end() && it->second.authed;
}

RoomStats RoomService::stats() const {
  RoomStats st = s_->counters;
  st.connections = s_->conns.size();
  st.authenticated = s_->byUser.size();
  st.lobbyMembers = s_->lobby.size();
  st.rooms = s_->rooms.size();
  return st;
}

}  // namespace zx::server
