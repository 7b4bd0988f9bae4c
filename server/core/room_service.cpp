#include "server/core/room_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cmath>
#include <set>
#include <unordered_map>

#include "protocol/room_codec.h"
#include "rules/text_rules.h"
#include "server/core/connect_check.h"
#include "server/core/core_gate.h"
#include "server/core/credentials.h"
#include "server/core/failure_allowance.h"
#include "server/core/balance_board.h"
#include "server/core/match_referee.h"
#include "server/core/room_table.h"

namespace zx::server {

namespace rm = protocol::room;
using rm::Errc;

namespace {

// A member whose connection went away during a match stays, away (no connection, nothing sent
// to it), until it rejoins or `awayUntil` passes.
struct Member {
  std::int32_t actor = 0;
  ConnectionId conn = 0;
  Outbox* out = nullptr;
  std::string name;
  bool away = false;
  double awayUntil = 0;
};

struct Room;

// Runs a room's events behind the room's gate: the service's state.
class RoomRelayer {
 public:
  virtual void relayFrames(Room& room, ConnectionId sender,
                           std::span<const std::uint8_t> frames) = 0;

 protected:
  ~RoomRelayer() = default;
};

// What sits behind a room's gate.
struct RoomLane {
  RoomRelayer& relayer;
  Room& room;
  void receiveBytes(ConnectionId sender, std::span<const std::uint8_t> frames) {
    relayer.relayFrames(room, sender, frames);
  }
  void disconnect(ConnectionId) {}  // leaving is the service's, inside call()
};

// Threads: the service's gate guards everything here. The room's own gate guards what its
// events read and change (members, properties, the referee and the match): the service changes
// those only inside gate.call(), so it may read them outside it, and the events' thread, inside
// the room's gate, never waits for the service.
struct Room final : EventLane, std::enable_shared_from_this<Room> {
  explicit Room(RoomRelayer& relayer) : lane{relayer, *this}, gate(lane) {}
  void relayEvents(ConnectionId sender, std::span<const std::uint8_t> frames) override {
    gate.receiveBytes(sender, frames);
  }
  std::size_t seats() const override { return maxMembers; }

  RoomLane lane;
  CoreGate<RoomLane> gate;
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
  bool listed = false;         // what the lobby was last told
  std::string owner;           // the creator's address, charged for the room while it exists
  std::size_t lobbyBytes = 0;  // name and listed properties, as charged to `owner`
  std::unique_ptr<MatchReferee> referee;  // from the match's start on
  bool matchStarted = false;              // a room plays one match
  bool matchSettled = false;              // its stake, prizes and record are handed over
  std::optional<rules::DiceSeed> seed;    // the dice of a refereed table's match
  std::int64_t stake = 0;                 // a refereed table's: its members must cover it

  bool full() const { return members.size() >= maxMembers; }
  Member* memberWithActor(std::int32_t actor) {
    for (auto& m : members)
      if (m.actor == actor) return &m;
    return nullptr;
  }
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
  std::string peer;        // client address; empty for in-process transports
  FailureAllowance failedJoins;
};

// A lobby member's view of the room list. A member is in step when it has everything sent so
// far; otherwise it is behind and is served parts, at its own pace, from the rooms listed
// from `cursor` on (by age) and the rooms in `changed` (already sent, changed since).
struct LobbyMember {
  Outbox* out = nullptr;
  bool reset = true;    // the next part starts a fresh list
  bool listing = true;  // rooms from `cursor` on are still to be sent
  std::uint64_t cursor = 0;
  std::set<std::string> changed;
  bool behind() const { return listing || !changed.empty(); }
};

// What rooms created from one address hold.
struct AddressShare {
  std::size_t rooms = 0;
  std::size_t bytes = 0;
};

// Events the server raises itself (dealt throws, the revealed seed) carry this actor.
constexpr std::int32_t kServerActor = 0;
constexpr const char* kSeedHashKey = "sh";
constexpr const char* kBotScriptKey = "bt";

rm::RoomInfo removedInfo(const std::string& name) {
  return rm::RoomInfo{name, {}, 0, 0, false, false, true};
}

Member* memberOf(Room& r, ConnectionId conn) {
  auto it = std::find_if(r.members.begin(), r.members.end(),
                         [conn](const Member& m) { return m.conn == conn; });
  return it == r.members.end() ? nullptr : &*it;
}

// Counted on whichever thread runs a room.
struct Counters {
  std::atomic<std::uint64_t> eventsIn{0};
  std::atomic<std::uint64_t> eventsDelivered{0};
  std::atomic<std::uint64_t> movesRefused{0};
  std::atomic<std::uint64_t> matchesRefereed{0};
  std::atomic<std::uint64_t> refereeNanos{0};
  std::atomic<std::uint64_t> redirects{0};
  static void add(std::atomic<std::uint64_t>& c, std::uint64_t n = 1) {
    c.fetch_add(n, std::memory_order_relaxed);
  }
};

// What decides where a search lives: a table by its matchmaking key "m" (searchers of one
// table must meet on one node), any other search by all it expects.
std::string tableKey(const rm::Properties& expected) {
  if (auto m = expected.find("m"); m != expected.end()) return "table:" + m->second;
  std::string key = "search:";
  for (const auto& [k, v] : expected) key += k + "=" + v + ";";
  return key;
}
std::string roomKey(const std::string& name) { return "room:" + name; }

}  // namespace

struct RoomService::State final : RoomRelayer {
  const TokenSigner& tokens;
  RealtimeSettings cfg;
  NowFn now;
  ConnectionId nextId = 1;
  std::uint64_t nextSeq = 1;
  std::unordered_map<ConnectionId, Conn> conns;
  std::unordered_map<std::string, ConnectionId> byUser;
  std::unordered_map<std::string, std::shared_ptr<Room>> rooms;
  std::map<std::uint64_t, Room*> joinable;  // open, visible, with a free seat; by age
  std::map<std::uint64_t, Room*> byAge;     // every room
  std::unordered_map<ConnectionId, LobbyMember> lobby;
  std::map<std::string, rm::RoomInfo> pendingLobby;  // batching: latest info per changed room
  std::unordered_map<std::string, AddressShare> shares;
  std::unordered_map<std::string, FailureAllowance> failedJoinsByAddress;
  std::uint64_t failedJoinsSinceSweep = 0;
  Counters counters;
  MatchObserver matchObserver;
  BalanceBoard* balances = nullptr;  // null: seats are not checked against coins
  RoomPlacement placement;           // empty: every room lives here
  // Players whose seat waits for them, and the rooms that hold such seats.
  std::unordered_map<std::string, std::weak_ptr<Room>> heldSeats;
  std::set<std::shared_ptr<Room>> roomsWithAwaySeats;
  bool closingAll = false;  // shutdown: nobody comes back to this server's rooms

  State(const TokenSigner& t, RealtimeSettings c, NowFn n)
      : tokens(t), cfg(std::move(c)), now(std::move(n)) {
    if (!cfg.roomClock) {
      const auto start = std::chrono::steady_clock::now();
      cfg.roomClock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      };
    }
  }

  // ---- sending ----
  static void send(Outbox* out, const rm::ServerMessage& m) { sendFrame(out, rm::encodeShared(m)); }
  // The core's limits keep every message below the frame ceiling; should one still exceed it,
  // the encoder gives nothing and it is dropped here rather than break the peer's decoder.
  static void sendFrame(Outbox* out, const protocol::SharedFrame& frame) {
    if (frame->empty()) return spdlog::error("rooms: dropped a message over the frame ceiling");
    out->send(frame);
  }
  void sendTo(Conn& c, const rm::ServerMessage& m) { send(c.out, m); }
  static void error(Outbox* out, Errc code, std::string message) {
    send(out, rm::Error{code, std::move(message), false});
  }
  void error(Conn& c, Errc code, std::string message) { error(c.out, code, std::move(message)); }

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
    if (c.room && !holdSeat(id, c)) leaveRoom(id, c, false);
    lobby.erase(id);
    if (c.authed) {
      auto u = byUser.find(c.userId);
      if (u != byUser.end() && u->second == id) byUser.erase(u);
      if (balances) balances->release(c.userId);
    }
    conns.erase(it);
  }

  // ---- lobby ----
  static std::size_t listedBytes(const rm::Properties& props,
                                 const std::vector<std::string>& listed) {
    std::size_t bytes = 0;
    for (const auto& key : listed)
      if (auto p = props.find(key); p != props.end()) bytes += p->first.size() + p->second.size();
    return bytes;
  }

  static rm::RoomInfo info(const Room& r, bool removed) {
    rm::RoomInfo i{r.name,       {},     static_cast<std::uint8_t>(r.members.size()),
                   r.maxMembers, r.open, r.visible,
                   removed};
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
    sendChanges({std::move(i)});
  }

  // Members in step get the shared frames while they have room for them; the others remember
  // the rooms and get their state when they catch up.
  void sendChanges(std::vector<rm::RoomInfo> changed) {
    for (const auto& update :
         rm::splitRoomList(false, std::move(changed), cfg.roomListChunk, cfg.roomListFrameBytes)) {
      auto frame = rm::encodeShared(update);
      for (auto& [id, m] : lobby) {
        if (!m.behind() && m.out->pendingBytes() + frame->size() <= cfg.lobbyPendingBytes) {
          sendFrame(m.out, frame);
          continue;
        }
        for (const auto& room : update.rooms) remember(m, room.name);
      }
    }
  }

  // A room the member still has to get in full needs no note: it goes with its state then.
  void remember(LobbyMember& m, const std::string& name) {
    if (m.listing) {
      auto r = rooms.find(name);
      if (r != rooms.end() && r->second->seq >= m.cursor) return;
    }
    m.changed.insert(name);
    if (m.changed.size() > cfg.lobbyBacklogRooms) restartList(m);
  }

  static void restartList(LobbyMember& m) {
    m.changed.clear();
    m.reset = m.listing = true;
    m.cursor = 0;
  }

  void flushLobby() {
    if (!pendingLobby.empty()) {
      std::vector<rm::RoomInfo> changed;
      for (auto& [name, info] : pendingLobby) changed.push_back(std::move(info));
      pendingLobby.clear();
      sendChanges(std::move(changed));
    }
    for (auto& [id, m] : lobby)
      if (m.behind()) serve(m);
  }

  // Sends parts to a member who is behind while its queue has room.
  void serve(LobbyMember& m) {
    while (m.behind() && m.out->pendingBytes() < cfg.lobbyPendingBytes) {
      for (const auto& update :
           rm::splitRoomList(m.reset, nextPart(m), cfg.roomListChunk, cfg.roomListFrameBytes))
        send(m.out, update);
      m.reset = false;
    }
  }

  // At most one frame's worth: remembered changes first, then the list from the cursor on.
  std::vector<rm::RoomInfo> nextPart(LobbyMember& m) {
    std::vector<rm::RoomInfo> part;
    std::size_t bytes = rm::kRoomListOverhead;
    auto take = [&](rm::RoomInfo&& i) {
      const std::size_t size = rm::encodedSize(i);
      if (!part.empty() &&
          (part.size() >= cfg.roomListChunk || bytes + size > cfg.roomListFrameBytes))
        return false;
      bytes += size;
      part.push_back(std::move(i));
      return true;
    };
    while (!m.changed.empty()) {
      auto name = m.changed.begin();
      auto r = rooms.find(*name);
      const bool listed = r != rooms.end() && r->second->listable();
      if (!take(listed ? info(*r->second, false) : removedInfo(*name))) return part;
      m.changed.erase(name);
    }
    for (auto it = byAge.lower_bound(m.cursor); m.listing && it != byAge.end(); ++it) {
      if (!it->second->listable()) continue;
      if (!take(info(*it->second, false))) {
        m.cursor = it->first;
        return part;
      }
    }
    m.listing = false;
    return part;
  }

  // Brings the lobby and the random-join index up to date after any change of `r`.
  void roomChanged(Room& r, bool removed = false) {
    if (!removed && r.joinable())
      joinable[r.seq] = &r;
    else
      joinable.erase(r.seq);
    const bool listNow = !removed && r.listable();
    if (listNow)
      broadcastLobby(info(r, false));
    else if (r.listed)
      broadcastLobby(info(r, true));
    r.listed = listNow;
  }

  // ---- rooms ----
  void broadcastRoom(Room& r, const rm::ServerMessage& m, ConnectionId except = 0) {
    auto frame = rm::encodeShared(m);
    for (auto& mem : r.members)
      if (mem.conn != except && !mem.away) sendFrame(mem.out, frame);
  }

  rm::RoomState state(const Room& r, std::int32_t ownActor) const {
    rm::RoomState s{r.name,    r.props, r.lobbyProps, r.maxMembers, r.open,
                    r.visible, {},      r.host,       ownActor};
    for (const auto& m : r.members) s.members.push_back({m.actor, m.name});
    return s;
  }

  void enter(ConnectionId id, Conn& c, Room& r) {
    lobby.erase(id);
    c.inLobby = false;
    const std::int32_t actor = r.nextActor++;
    r.gate.call([&](RoomLane&) {
      r.members.push_back(Member{actor, id, c.out, c.userId});
      if (r.host == 0) r.host = actor;
      sendTo(c, rm::Joined{state(r, actor)});
      broadcastRoom(r, rm::MemberEntered{{actor, c.userId}}, id);
    });
    c.room = &r;
    c.actor = actor;
    c.out->routeEvents(r.shared_from_this());
    roomChanged(r);
  }

  void leaveRoom(ConnectionId id, Conn& c, bool answer) {
    const std::shared_ptr<Room> keep = c.room->shared_from_this();  // past its removal
    Room& r = *keep;
    c.room = nullptr;
    c.out->routeEvents(nullptr);
    const bool emptied = r.gate.call([&](RoomLane&) {
      auto it = std::find_if(r.members.begin(), r.members.end(),
                             [id](const Member& m) { return m.conn == id; });
      // From the room's gate: no event of the room can reach the leaver after this.
      if (answer) sendTo(c, rm::Left{});
      return removeMember(r, it->actor);
    });
    if (emptied) return removeRoom(r);
    roomChanged(r);
  }

  // Inside the room's gate. True when the room is empty now.
  bool removeMember(Room& r, std::int32_t actor) {
    auto it = std::find_if(r.members.begin(), r.members.end(),
                           [actor](const Member& m) { return m.actor == actor; });
    const std::string player = it->name;
    r.members.erase(it);
    // At shutdown the members go in the order their connections close, not by play: the match
    // is kept unsettled, as after a crash, rather than won by whoever is closed last.
    if (r.referee && !closingAll) refereeMemberLeft(r, player);
    if (r.members.empty()) {
      if (r.referee && !r.matchSettled) keepRecord(r);  // abandoned: nobody is left to play it
      return true;
    }
    broadcastRoom(r, rm::MemberLeft{actor});
    if (r.host == actor) {
      r.host = r.members.front().actor;  // members are kept in actor order
      broadcastRoom(r, rm::HostChanged{r.host});
    }
    return false;
  }

  // ---- seats held for players who went away during a match ----
  static rm::Event serverEvent(rules::EventCode code, rm::EventContent content) {
    return rm::Event{rules::code(code), std::move(content), kServerActor};
  }

  // Whether the seat of `player` waits for them when their connection goes away: only in a
  // running refereed match they are seated in. One who has finished keeps it too: their device
  // comes back to watch the match out to its results, as it would have without the drop.
  bool holdsSeats(const Room& r, const std::string& player) const {
    if (cfg.rejoinGraceSeconds <= 0 || !r.referee || r.matchSettled || r.referee->over())
      return false;
    return r.referee->indexOfPlayer(player) >= 0;
  }

  // The connection went away: keeps its seat when the match is worth coming back to.
  bool holdSeat(ConnectionId id, Conn& c) {
    Room& r = *c.room;
    if (closingAll || !holdsSeats(r, c.userId)) return false;
    const std::shared_ptr<Room> keep = r.shared_from_this();
    c.room = nullptr;
    c.out->routeEvents(nullptr);
    r.gate.call([&](RoomLane&) {
      Member* m = memberOf(r, id);
      m->conn = 0;
      m->out = nullptr;
      m->away = true;
      m->awayUntil = cfg.roomClock() + cfg.rejoinGraceSeconds;
      spdlog::info("event=seat_held room={} player={} seconds={}", r.name, c.userId,
                   cfg.rejoinGraceSeconds);
      broadcastRoom(r, serverEvent(rules::EventCode::PlayerAway, c.userId));
    });
    heldSeats[c.userId] = keep;
    roomsWithAwaySeats.insert(keep);
    return true;
  }

  // The player's held seat, if it still waits for them.
  std::pair<std::shared_ptr<Room>, Member*> heldSeatOf(const std::string& player) {
    auto it = heldSeats.find(player);
    if (it == heldSeats.end()) return {nullptr, nullptr};
    auto room = it->second.lock();
    if (room)
      for (auto& m : room->members)
        if (m.name == player && m.away) return {room, &m};
    heldSeats.erase(it);
    return {nullptr, nullptr};
  }

  void tellHeldSeat(Conn& c) {
    auto [room, seat] = heldSeatOf(c.userId);
    if (!seat) return;
    const double left = std::max(0.0, seat->awayUntil - cfg.roomClock());
    sendTo(c, rm::SeatHeld{room->name, seat->actor, static_cast<std::int32_t>(std::ceil(left))});
  }

  // Seats whose grace period is over leave as any leaver; a settled match lets its away players
  // go at once (there is nothing left to come back to).
  void releaseAwaySeats() {
    if (roomsWithAwaySeats.empty()) return;
    const double t = cfg.roomClock();
    for (auto it = roomsWithAwaySeats.begin(); it != roomsWithAwaySeats.end();) {
      const std::shared_ptr<Room> room = *it;
      Room& r = *room;
      std::vector<std::int32_t> due;
      bool stillAway = false;
      for (const auto& m : r.members) {
        if (!m.away) continue;
        if (m.awayUntil <= t || r.matchSettled) {
          due.push_back(m.actor);
          if (auto h = heldSeats.find(m.name); h != heldSeats.end() && h->second.lock() == room)
            heldSeats.erase(h);
        } else {
          stillAway = true;
        }
      }
      bool emptied = false;
      for (std::int32_t actor : due)
        emptied = r.gate.call([&](RoomLane&) {
          spdlog::info("event=seat_given_up room={} actor={}", r.name, actor);
          return removeMember(r, actor);
        });
      it = stillAway && !emptied ? std::next(it) : roomsWithAwaySeats.erase(it);
      if (emptied)
        removeRoom(r);
      else if (!due.empty())
        roomChanged(r);
    }
  }

  void on(ConnectionId id, Conn& c, const rm::Rejoin& m) {
    auto fail = [&](Errc code, std::string why) {
      spdlog::info("event=rejoin_refused player={} room={} reason=\"{}\"", c.userId,
                   m.room.substr(0, 64), why);
      sendTo(c, rm::JoinFailed{code, std::move(why)});
    };
    if (c.room) return fail(Errc::AlreadyInRoom, "already in a room");
    auto it = rooms.find(m.room);
    if (it == rooms.end()) return fail(Errc::RoomMissing, "no room of that name");
    Room& r = *it->second;
    Member* seat = r.memberWithActor(m.actor);
    const bool played = r.referee && r.referee->indexOfPlayer(c.userId) >= 0;
    if (r.referee && (r.matchSettled || r.referee->over()))
      return fail(Errc::RoomClosed, "the match is over");
    if (!seat && played && !memberNamed(r, c.userId))
      return fail(Errc::RoomClosed, "the seat was given up: the grace period is over");
    if (!seat || seat->name != c.userId)
      return fail(Errc::InvalidRequest, "that seat is not yours");
    if (!seat->away) return fail(Errc::InvalidRequest, "that seat is not held: its player is here");
    lobby.erase(id);
    c.inLobby = false;
    r.gate.call([&](RoomLane&) {
      seat->conn = id;
      seat->out = c.out;
      seat->away = false;
      sendTo(c, rm::Joined{state(r, seat->actor)});
      rules::MatchRestore restore = r.referee->restore();
      for (const auto& mem : r.members)
        if (mem.away)
          if (int i = r.referee->indexOfPlayer(mem.name); i >= 0) restore.away[i] = true;
      sendTo(c, serverEvent(rules::EventCode::MatchRestored, rules::encode(restore)));
      broadcastRoom(r, serverEvent(rules::EventCode::PlayerBack, c.userId), id);
    });
    spdlog::info("event=seat_taken_back room={} player={}", r.name, c.userId);
    heldSeats.erase(c.userId);
    c.room = &r;
    c.actor = seat->actor;
    c.out->routeEvents(r.shared_from_this());
  }

  static bool memberNamed(const Room& r, const std::string& player) {
    for (const auto& m : r.members)
      if (m.name == player) return true;
    return false;
  }

  // A device whose ring for an away player's turn ran out asks the server to end that turn.
  void passAwayTurn(Room& r, const Member& sender, const rm::EventContent& content) {
    const auto* text = std::get_if<std::string>(&content);
    const auto fields = text ? rules::splitFields(*text) : std::vector<std::string_view>{};
    if (!r.referee || fields.size() != 2)
      return error(sender.out, Errc::InvalidRequest, "a turn time-out names \"player;turn\"");
    const int player = rules::parseDecimal(fields[0]), turn = rules::parseDecimal(fields[1]);
    const auto& players = r.referee->players();
    bool away = false;
    if (player >= 0 && player < static_cast<int>(players.size()))
      for (const auto& m : r.members) away = away || (m.away && m.name == players[player]);
    if (!away) return spdlog::debug("rooms: time-out for player {} who is not away", player);
    auto passed = r.referee->passTurnOf(player, turn);
    if (auto* why = std::get_if<rules::Refusal>(&passed))
      return spdlog::debug("rooms: time-out for player {} at turn {}: {}", player, turn,
                           rules::describe(*why));
    for (const auto& command : std::get<std::vector<rules::TurnCommand>>(passed))
      broadcastRoom(r, rm::Event{rules::code(rules::codeOf(command)),
                                 rules::encode(command, players), kServerActor});
    sendBotThrows(r);
    settleIfOver(r);
  }

  void removeRoom(Room& r) {
    roomChanged(r, true);
    uncharge(r);
    byAge.erase(r.seq);
    rooms.erase(r.name);
  }

  // ---- the referee: the one place the relay consults it ----
  // The host's start of a table's match; a device's ReadyToPlay follows it and starts nothing.
  static bool startsMatch(std::uint8_t code) {
    using rules::EventCode;
    switch (static_cast<EventCode>(code)) {
      case EventCode::BeginPrivateGame:
      case EventCode::StartWithBots:
      case EventCode::StartGame:
        return true;
      default:
        return false;
    }
  }

  struct EventRefusal {
    Errc code = Errc::InvalidRequest;  // NotEnoughCoins: a member cannot pay the stake
    std::string why;
  };
  // Why the event must not be relayed, or nullopt. At a table (a room with the server's dice)
  // only the host starts the match, and its turn commands count only inside it: the host's
  // first start event starts the referee, which judges them from then on.
  std::optional<EventRefusal> refereeRefuses(Room& r, const Member& sender,
                                             const rm::RaiseEvent& m) {
    if (!r.seed) return std::nullopt;
    if (startsMatch(m.code) && sender.actor != r.host)
      return EventRefusal{Errc::InvalidRequest,
                          *refuseAtTable(r, sender, m, "only the host starts the match")};
    if (!r.matchStarted && startsMatch(m.code)) {
      // Charged at the start, never capped: a member who cannot pay holds the start up.
      if (auto why = memberCannotPay(r))
        return EventRefusal{Errc::NotEnoughCoins, *refuseAtTable(r, sender, m, *why)};
      startReferee(r);
    }
    auto judged = judgeTurnCommand(r, sender, m);
    if (!judged) return std::nullopt;
    return EventRefusal{Errc::InvalidRequest, std::move(*judged)};
  }

  // A turn command at a table: refused outside the match, else as the referee judges it.
  std::optional<std::string> judgeTurnCommand(Room& r, const Member& sender,
                                              const rm::RaiseEvent& m) {
    if (!r.referee) {
      if (!MatchReferee::isTurnCommand(m.code)) return std::nullopt;
      return refuseAtTable(
          r, sender, m, r.matchStarted ? "the match could not start" : "the match has not started");
    }
    const auto began = std::chrono::steady_clock::now();
    const auto why = r.referee->admit(sender.name, m.code, m.content);
    if (why) Counters::add(counters.movesRefused);
    countRefereeTime(began);
    if (why) return std::string(rules::describe(*why));
    return std::nullopt;
  }

  std::optional<std::string> refuseAtTable(const Room& r, const Member& sender,
                                           const rm::RaiseEvent& m, std::string why) {
    Counters::add(counters.movesRefused);
    spdlog::warn("event=move_refused room={} sender={} code={} reason=\"{}\"", r.name, sender.name,
                 m.code, why);
    return why;
  }

  void countRefereeTime(std::chrono::steady_clock::time_point began) {
    Counters::add(counters.refereeNanos,
                  static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::steady_clock::now() - began)
                                                 .count()));
  }

  // A table's dice: the seed stays here, its hash and the bots' pauses made from it go to the
  // room's properties, which every member gets on joining. The bots' throws are dealt one by
  // one during the match (sendBotThrows).
  void dealDice(Room& r) {
    if (!cfg.refereeMatches) return;
    const auto table = roomTableOf(r.props, r.maxMembers);
    if (!std::holds_alternative<RoomTable>(table)) return;
    r.stake = std::get<RoomTable>(table).key.stake;
    r.seed = cfg.diceSeedSource ? cfg.diceSeedSource() : rules::randomDiceSeed();
    r.props[kSeedHashKey] = r.seed->hashHex();
    r.props[kBotScriptKey] = rules::formatBotScript(r.seed->botPauses());
  }

  // The bots' throws the referee dealt since it was last asked, from the server (actor 0) to
  // every member, after the event that brought them about.
  void sendBotThrows(Room& r) {
    if (!r.referee) return;
    for (const rules::TurnCommand roll : r.referee->takeBotThrows()) {
      Counters::add(counters.eventsIn);
      Counters::add(counters.eventsDelivered, r.members.size());
      broadcastRoom(r, rm::Event{rules::code(rules::EventCode::DiceRoll),
                                 rules::encode(roll, r.referee->players()), kServerActor});
    }
  }

  // The current player's throw, sent by the server (actor 0) to every member, the asker too.
  void dealThrow(Room& r, const Member& sender) {
    if (!r.referee || !r.seed)
      return error(sender.out, Errc::InvalidRequest,
                   "refused by the referee: no match deals throws here");
    const auto began = std::chrono::steady_clock::now();
    auto dealt = r.referee->dealThrow(sender.name);
    if (auto* why = std::get_if<rules::Refusal>(&dealt)) {
      Counters::add(counters.movesRefused);
      return error(sender.out, Errc::InvalidRequest,
                   "refused by the referee: " + std::string(rules::describe(*why)));
    }
    const rules::TurnCommand roll = std::get<rules::DiceRoll>(dealt);
    Counters::add(counters.eventsIn);
    Counters::add(counters.eventsDelivered, r.members.size());
    broadcastRoom(r, rm::Event{rules::code(rules::EventCode::DiceRoll),
                               rules::encode(roll, r.referee->players()), kServerActor});
    sendBotThrows(r);
    settleIfOver(r);
    countRefereeTime(began);
  }

  void startReferee(Room& r) {
    r.matchStarted = true;
    // Settled (when over at once) after the relay of the starting event.
    std::vector<std::string> members;
    for (const auto& mem : r.members) members.push_back(mem.name);
    r.referee = MatchReferee::start(
        RefereeRoom{r.name, members, r.props, r.maxMembers, cfg.mostRecordedEvents},
        "m" + randomHex(12), r.seed, now);
    if (!r.referee) return;
    Counters::add(counters.matchesRefereed);
    if (matchObserver.started) matchObserver.started(r.referee->settlement());
  }

  void refereeMemberLeft(Room& r, const std::string& player) {
    if (r.matchSettled) return;
    r.referee->memberLeft(player);
    sendBotThrows(r);
    settleIfOver(r);
  }

  void keepRecord(Room& r) {
    r.referee->revealSeed();
    if (matchObserver.recorded) matchObserver.recorded(r.referee->record());
  }

  void settleIfOver(Room& r) {
    if (!r.referee || !r.referee->over() || r.matchSettled) return;
    r.matchSettled = true;
    // Away players are released by the next tick(): not from inside the room's gate.
    if (matchObserver.finished) matchObserver.finished(r.referee->settlement());
    keepRecord(r);
    // Anyone may now recompute every throw and check the seed against the published hash.
    if (r.seed)
      broadcastRoom(
          r, rm::Event{rules::code(rules::EventCode::SeedRevealed), r.seed->hex(), kServerActor});
  }

  // ---- what one address may hold ----
  std::optional<std::string> checkShare(const std::string& owner, std::size_t newRooms,
                                        std::size_t oldBytes, std::size_t newBytes) const {
    if (owner.empty()) return std::nullopt;
    AddressShare share;
    if (auto it = shares.find(owner); it != shares.end()) share = it->second;
    if (share.rooms + newRooms > cfg.maxRoomsPerAddress)
      return "at most " + std::to_string(cfg.maxRoomsPerAddress) + " rooms from one address";
    if (newBytes > oldBytes && share.bytes - oldBytes + newBytes > cfg.maxListedBytesPerAddress)
      return "rooms from this address list at most " +
             std::to_string(cfg.maxListedBytesPerAddress) + " bytes in the lobby";
    return std::nullopt;
  }

  void charge(Room& r, std::size_t bytes) {
    if (r.owner.empty()) return;
    AddressShare& share = shares[r.owner];
    share.bytes = share.bytes - r.lobbyBytes + bytes;
    r.lobbyBytes = bytes;
  }

  void uncharge(const Room& r) {
    auto it = shares.find(r.owner);
    if (it == shares.end()) return;
    it->second.bytes -= r.lobbyBytes;
    if (--it->second.rooms == 0) shares.erase(it);
  }

  // ---- checks ----
  // A seat at a table for a player whose coins, as the backend last told, cover its stake.
  std::optional<std::string> cannotPay(const std::string& player, const Room& r) const {
    if (!balances || r.stake <= 0) return std::nullopt;
    const auto balance = balances->balanceOf(player);
    if (balance && *balance >= r.stake) return std::nullopt;
    std::string why = "not enough coins: the stake is " + std::to_string(r.stake) +
                      ", the balance " + (balance ? std::to_string(*balance) : "unknown");
    spdlog::warn("event=seat_refused player={} room={} reason=\"{}\"", player, r.name, why);
    return why;
  }

  std::optional<std::string> memberCannotPay(const Room& r) const {
    for (const auto& m : r.members)
      if (auto why = cannotPay(m.name, r)) return m.name + ": " + *why;
    return std::nullopt;
  }

  // A room that names a table names one the game offers, or is not made.
  static std::optional<std::string> refusedTable(const Conn& c, const rm::Properties& props,
                                                 std::uint8_t maxMembers) {
    auto table = roomTableOf(props, maxMembers);
    auto* why = std::get_if<std::string>(&table);
    if (!why) return std::nullopt;
    spdlog::warn("event=table_refused player={} reason=\"{}\"", c.userId, *why);
    return std::move(*why);
  }

  std::optional<std::string> checkProperties(const rm::Properties& props) const {
    if (props.size() > cfg.maxPropertyCount) return "too many properties";
    for (const auto& [k, v] : props) {
      if (k.empty() || k.size() > cfg.maxPropertyKeyBytes || v.size() > cfg.maxPropertyValueBytes)
        return "property " + k.substr(0, 64) + " empty or over its size limit";
      if (!rules::isCleanName(k) || !rules::isValidUtf8(v))
        return "property names must be UTF-8 without control characters, values UTF-8";
    }
    return std::nullopt;
  }

  std::optional<std::string> checkListed(const rm::Properties& props,
                                         const std::vector<std::string>& listed) const {
    const std::size_t bytes = listedBytes(props, listed);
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
      if (std::find(r.lobbyProps.begin(), r.lobbyProps.end(), k) == r.lobbyProps.end())
        return false;
      auto p = r.props.find(k);
      if (p == r.props.end() || p->second != v) return false;
    }
    return true;
  }

  // ---- handlers ----
  void on(ConnectionId id, Conn& c, const rm::Connect& m) {
    if (c.authed) return error(c, Errc::AlreadyConnected, "already connected");
    if (auto why = checkConnectNames(m.userId, m.username, m.appId, m.appVersion, cfg.maxIdBytes))
      return closeConn(id, Errc::InvalidRequest, *why);
    auto claims = tokens.verify(m.token, now());
    if (auto* e = std::get_if<TokenError>(&claims))
      return closeConn(id, Errc::BadToken, describe(*e));
    const auto& cl = std::get<RealtimeClaims>(claims);
    if (cl.playerId != m.userId)
      return closeConn(id, Errc::BadToken, "token belongs to another player");
    if (cl.appId != m.appId)
      return closeConn(id, Errc::BadToken, "token issued for another application");
    if (auto old = byUser.find(m.userId); old != byUser.end())
      closeConn(old->second, Errc::ConnectedElsewhere, "the same player connected again");
    c.authed = true;
    c.userId = m.userId;
    byUser[m.userId] = id;
    if (balances) balances->hold(c.userId);
    sendTo(c, rm::Connected{m.userId});
    tellHeldSeat(c);
  }

  void on(ConnectionId id, Conn& c, const rm::JoinLobby&) {
    if (c.room) return error(c, Errc::AlreadyInRoom, "leave the room before joining the lobby");
    c.inLobby = true;
    LobbyMember& m = lobby[id];
    m = LobbyMember{};  // joining again starts the list afresh
    m.out = c.out;
    sendTo(c, rm::LobbyJoined{});
    serve(m);
  }

  // True when `key` does not live here: the client has been sent to its node, or (Failed) told
  // to try again later.
  template <class Failed>
  bool notHere(Conn& c, const std::string& key) {
    if (!placement || key.empty()) return false;
    RoomHome home = placement(key);
    switch (home.where) {
      case RoomHome::Where::Here:
        return false;
      case RoomHome::Where::Elsewhere:
        Counters::add(counters.redirects);
        sendTo(c, rm::Redirect{std::move(home.url)});
        return true;
      case RoomHome::Where::Unknown:
        spdlog::warn("event=room_unplaced user={} reason=\"cut off from the cluster\"", c.userId);
        sendTo(c, Failed{Errc::Unavailable, "the service cannot place rooms now: try again soon"});
        return true;
    }
    return false;
  }

  void on(ConnectionId id, Conn& c, const rm::JoinRandom& m) {
    if (c.room) return sendTo(c, rm::JoinRandomFailed{Errc::AlreadyInRoom, "already in a room"});
    if (notHere<rm::JoinRandomFailed>(c, tableKey(m.expected))) return;
    for (auto& [seq, room] : joinable)
      if (matches(*room, m.expected)) {
        if (auto why = cannotPay(c.userId, *room))
          return sendTo(c, rm::JoinRandomFailed{Errc::NotEnoughCoins, std::move(*why)});
        return enter(id, c, *room);
      }
    sendTo(c, rm::JoinRandomFailed{Errc::NoMatch, "no open room matches"});
  }

  void on(ConnectionId id, Conn& c, const rm::Create& m) {
    auto fail = [&](Errc code, std::string why) {
      sendTo(c, rm::CreateFailed{code, std::move(why)});
    };
    if (c.room) return fail(Errc::AlreadyInRoom, "already in a room");
    if (auto why = refuseNewRoom(c, m)) return fail(Errc::InvalidRequest, *why);
    if (!m.name.empty() && notHere<rm::CreateFailed>(c, roomKey(m.name))) return;
    const std::uint8_t maxMembers = m.maxMembers == 0 ? cfg.maxRoomMembers : m.maxMembers;
    if (!m.name.empty() && rooms.count(m.name))
      return fail(Errc::NameTaken, "a room of that name exists");
    const std::string name = m.name.empty() ? uniqueName() : m.name;
    const std::size_t bytes = name.size() + listedBytes(m.properties, m.lobbyProperties);
    if (auto why = checkShare(c.peer, 1, 0, bytes)) return fail(Errc::RateLimited, *why);
    auto room = std::make_shared<Room>(*this);
    room->name = name;
    room->seq = nextSeq++;
    room->props = m.properties;
    room->lobbyProps = m.lobbyProperties;
    room->maxMembers = maxMembers;
    room->open = m.isOpen;
    room->visible = m.isVisible;
    room->owner = c.peer;
    dealDice(*room);
    if (auto why = cannotPay(c.userId, *room)) return fail(Errc::NotEnoughCoins, *why);
    Room& r = *room;
    rooms.emplace(r.name, std::move(room));
    byAge.emplace(r.seq, &r);
    if (!r.owner.empty()) ++shares[r.owner].rooms;
    charge(r, bytes);
    sendTo(c, rm::Created{r.name});
    enter(id, c, r);
  }

  // Why a room could not be made as asked, or nullopt.
  std::optional<std::string> refuseNewRoom(const Conn& c, const rm::Create& m) const {
    if (m.name.size() > cfg.maxRoomNameBytes) return "room name too long";
    if (!rules::isCleanName(m.name)) return "room name must be UTF-8 without control characters";
    if (m.maxMembers > cfg.maxRoomMembers) return "too many members";
    if (auto why = checkProperties(m.properties)) return why;
    if (m.lobbyProperties.size() > cfg.maxPropertyCount) return "too many listed properties";
    for (const auto& key : m.lobbyProperties)
      if (!rules::isCleanName(key))
        return "listed property names must be UTF-8 without control characters";
    if (auto why = checkListed(m.properties, m.lobbyProperties)) return why;
    return refusedTable(c, m.properties, m.maxMembers == 0 ? cfg.maxRoomMembers : m.maxMembers);
  }

  // One step on the service's gate: no other search can come between the look and the
  // creation, so searchers of one table always end up together. The request is judged whole
  // first, so its answer never depends on whether a room was there to join.
  void on(ConnectionId id, Conn& c, const rm::JoinOrCreate& m) {
    if (c.room) return sendTo(c, rm::CreateFailed{Errc::AlreadyInRoom, "already in a room"});
    const rm::Create create{"", m.maxMembers, m.properties, m.lobbyProperties, true, true};
    auto why = checkFindable(m);
    if (!why) why = refuseNewRoom(c, create);
    if (why) return sendTo(c, rm::CreateFailed{Errc::InvalidRequest, std::move(*why)});
    if (notHere<rm::CreateFailed>(c, tableKey(m.expected))) return;
    for (auto& [seq, room] : joinable)
      if (matches(*room, m.expected)) {
        if (auto why = cannotPay(c.userId, *room))
          return sendTo(c, rm::CreateFailed{Errc::NotEnoughCoins, std::move(*why)});
        return enter(id, c, *room);
      }
    on(id, c, create);
  }

  // The room a join-or-create makes must be one the same request would find.
  static std::optional<std::string> checkFindable(const rm::JoinOrCreate& m) {
    if (m.expected.empty()) return "join-or-create needs at least one expected property";
    for (const auto& [k, v] : m.expected) {
      auto p = m.properties.find(k);
      if (p == m.properties.end() || p->second != v)
        return "every expected property must be among the room's properties, with its value";
      if (std::find(m.lobbyProperties.begin(), m.lobbyProperties.end(), k) ==
          m.lobbyProperties.end())
        return "every expected property must be lobby-listed";
    }
    return std::nullopt;
  }

  void on(ConnectionId id, Conn& c, const rm::Join& m) {
    auto fail = [&](Errc code, std::string why) {
      sendTo(c, rm::JoinFailed{code, std::move(why)});
    };
    if (c.room) return fail(Errc::AlreadyInRoom, "already in a room");
    if (notHere<rm::JoinFailed>(c, roomKey(m.name))) return;
    // Private rooms are found by their code alone: guessing codes must not pay. Over the
    // allowance nothing is looked up, so a hit cannot be told from a miss.
    if (const std::int64_t wait = failedJoinWait(c); wait > 0)
      return fail(Errc::RateLimited,
                  "too many failed joins: retry in " + std::to_string(wait) + " s");
    auto failCounted = [&](Errc code, std::string why) {
      countFailedJoin(c);
      fail(code, std::move(why));
    };
    auto it = rooms.find(m.name);
    if (it == rooms.end()) return failCounted(Errc::RoomMissing, "no room of that name");
    if (!it->second->open) return failCounted(Errc::RoomClosed, "the room is closed");
    if (it->second->full()) return failCounted(Errc::RoomFull, "the room is full");
    if (auto why = cannotPay(c.userId, *it->second)) return fail(Errc::NotEnoughCoins, *why);
    enter(id, c, *it->second);
  }

  std::int64_t failedJoinWait(const Conn& c) const {
    std::int64_t wait = c.failedJoins.waitFor(now());
    if (auto a = failedJoinsByAddress.find(c.peer); a != failedJoinsByAddress.end())
      wait = std::max(wait, a->second.waitFor(now()));
    return wait;
  }

  void countFailedJoin(Conn& c) {
    c.failedJoins.spend(now());
    if (c.peer.empty()) return;  // in-process transports have no address
    failedJoinsByAddress.try_emplace(c.peer, cfg.failedJoinsPerMinutePerAddress)
        .first->second.spend(now());
    constexpr std::uint64_t kSweepEvery = 4096;
    if (++failedJoinsSinceSweep % kSweepEvery == 0)
      std::erase_if(failedJoinsByAddress, [&](const auto& a) { return a.second.untouched(now()); });
  }

  void on(ConnectionId id, Conn& c, const rm::Leave&) {
    if (!c.room && c.inLobby) {  // leaving the lobby: no more room list updates
      lobby.erase(id);
      c.inLobby = false;
      return sendTo(c, rm::Left{});
    }
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    leaveRoom(id, c, true);
  }

  // Properties and flags decide who finds and joins the room: only its host changes them.
  bool refuseUnlessHost(Conn& c, const char* what) {
    if (!c.room) {
      error(c, Errc::NotInRoom, "not in a room");
      return true;
    }
    if (c.room->host == c.actor) return false;
    error(c, Errc::InvalidRequest, std::string("only the host may change the room's ") + what);
    return true;
  }

  void on(ConnectionId, Conn& c, const rm::SetProperties& m) {
    if (refuseUnlessHost(c, "properties")) return;
    Room& r = *c.room;
    if (r.seed && (m.changes.count(kBotScriptKey) || m.changes.count(kSeedHashKey)))
      return error(c, Errc::InvalidRequest, "the bot script and the dice are the server's");
    if (auto why = tableChangeRefused(r.props, m.changes)) {
      spdlog::warn("event=table_refused player={} room={} reason=\"{}\"", c.userId, r.name, *why);
      return error(c, Errc::InvalidRequest, *why);
    }
    rm::Properties merged = r.props;
    for (const auto& [k, v] : m.changes) merged[k] = v;
    if (auto why = checkProperties(merged)) return error(c, Errc::InvalidRequest, *why);
    if (auto why = checkListed(merged, r.lobbyProps)) return error(c, Errc::InvalidRequest, *why);
    const std::size_t bytes = r.name.size() + listedBytes(merged, r.lobbyProps);
    if (auto why = checkShare(r.owner, 0, r.lobbyBytes, bytes))
      return error(c, Errc::RateLimited, *why);
    charge(r, bytes);
    r.gate.call([&](RoomLane&) {
      r.props = std::move(merged);
      broadcastRoom(r, rm::PropertiesChanged{m.changes});
    });
    // The lobby sees listed properties only: other changes would resend what it has.
    if (listedChange(r, m.changes)) roomChanged(r);
  }

  void on(ConnectionId, Conn& c, const rm::SetFlags& m) {
    if (refuseUnlessHost(c, "flags")) return;
    Room& r = *c.room;
    r.open = m.isOpen.value_or(r.open);
    r.visible = m.isVisible.value_or(r.visible);
    r.gate.call([&](RoomLane&) { broadcastRoom(r, rm::FlagsChanged{r.open, r.visible}); });
    roomChanged(r);
  }

  // An event that came through the service's gate (the transport had something of this
  // connection's still unhandled there): it joins the room's own line.
  void on(ConnectionId id, Conn& c, rm::RaiseEvent& m) {
    if (!c.room) return error(c, Errc::NotInRoom, "not in a room");
    Room& r = *c.room;
    r.gate.call([&](RoomLane&) {
      if (Member* sender = memberOf(r, id)) relayEvent(r, *sender, m);
    });
  }

  // Behind the room's gate, on any thread: whole RaiseEvent frames the transport checked.
  void relayFrames(Room& r, ConnectionId senderId, std::span<const std::uint8_t> frames) override {
    Member* sender = memberOf(r, senderId);
    if (!sender) return;  // it left the room after sending them: they go nowhere
    while (!frames.empty()) {
      auto frame = protocol::nextFrame(frames);
      if (!frame) return refusedFrames(senderId);
      auto message = rm::decodeClient(frame.value());
      if (!message || !std::holds_alternative<rm::RaiseEvent>(message.value()))
        return refusedFrames(senderId);
      relayEvent(r, *sender, std::get<rm::RaiseEvent>(message.value()));
    }
  }

  // The transport passes only frames leadingEvents() accepted: anything else is its bug.
  static void refusedFrames(ConnectionId senderId) {
    spdlog::error("rooms: conn={} handed its room something other than whole events", senderId);
  }

  // Not const: the content moves into the outgoing frame instead of being copied.
  void relayEvent(Room& r, const Member& sender, rm::RaiseEvent& m) {
    if (auto* text = std::get_if<std::string>(&m.content)) {
      if (text->size() > cfg.maxEventTextBytes)
        return error(sender.out, Errc::InvalidRequest, "event text too long");
      if (!rules::isValidUtf8(*text))
        return error(sender.out, Errc::InvalidRequest, "event text is not valid UTF-8");
    }
    if (m.code == rules::code(rules::EventCode::ThrowRequest)) return dealThrow(r, sender);
    if (m.code == rules::code(rules::EventCode::TurnTimeOut))
      return passAwayTurn(r, sender, m.content);
    if (auto refused = refereeRefuses(r, sender, m))
      return error(sender.out, refused->code, "refused by the referee: " + refused->why);
    // Encoded once; every recipient gets the same buffer.
    auto frame = rm::encodeShared(rm::Event{m.code, std::move(m.content), sender.actor});
    Counters::add(counters.eventsIn);
    std::uint64_t delivered = 0;
    for (auto& mem : r.members)
      if (mem.conn != sender.conn && !mem.away) {
        sendFrame(mem.out, frame);
        ++delivered;
      }
    Counters::add(counters.eventsDelivered, delivered);
    sendBotThrows(r);
    settleIfOver(r);  // after the event that ended the match, so the seed's reveal follows it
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

ConnectionId RoomService::open(Outbox& out, std::string peer) {
  const ConnectionId id = s_->nextId++;
  Conn c;
  c.out = &out;
  c.peer = std::move(peer);
  c.failedJoins = FailureAllowance(s_->cfg.failedJoinsPerMinute);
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
    if (!message)
      return s_->closeConn(id, Errc::ProtocolError, protocol::describe(message.error()));
    s_->handle(id, message.value());
  }
}

void RoomService::disconnect(ConnectionId id) { s_->drop(id); }

std::size_t RoomService::leadingEvents(std::span<const std::uint8_t> bytes) {
  auto rest = bytes;
  std::size_t taken = 0;
  while (!rest.empty()) {
    auto frame = protocol::nextFrame(rest);
    if (!frame) break;
    auto message = rm::decodeClient(frame.value());
    if (!message || !std::holds_alternative<rm::RaiseEvent>(message.value())) break;
    taken = bytes.size() - rest.size();
  }
  return taken;
}

void RoomService::flushLobby() { s_->flushLobby(); }

void RoomService::tick() { s_->releaseAwaySeats(); }

void RoomService::closeAll(const std::string& reason) {
  s_->closingAll = true;
  std::vector<ConnectionId> ids;
  for (auto& [id, c] : s_->conns) ids.push_back(id);
  for (ConnectionId id : ids) s_->closeConn(id, Errc::ServerShutdown, reason);
}

bool RoomService::isAuthenticated(ConnectionId id) const {
  auto it = s_->conns.find(id);
  return it != s_->conns.end() && it->second.authed;
}

void RoomService::observeMatches(MatchObserver observer) {
  s_->matchObserver = std::move(observer);
}

void RoomService::seatOnlyPayers(BalanceBoard& balances) { s_->balances = &balances; }

void RoomService::placeRooms(RoomPlacement placement) { s_->placement = std::move(placement); }

RoomStats RoomService::stats() const {
  RoomStats st;
  const Counters& c = s_->counters;
  st.eventsIn = c.eventsIn.load(std::memory_order_relaxed);
  st.eventsDelivered = c.eventsDelivered.load(std::memory_order_relaxed);
  st.movesRefused = c.movesRefused.load(std::memory_order_relaxed);
  st.matchesRefereed = c.matchesRefereed.load(std::memory_order_relaxed);
  st.refereeNanos = c.refereeNanos.load(std::memory_order_relaxed);
  st.redirects = c.redirects.load(std::memory_order_relaxed);
  st.connections = s_->conns.size();
  st.authenticated = s_->byUser.size();
  st.lobbyMembers = s_->lobby.size();
  st.rooms = s_->rooms.size();
  return st;
}

}  // namespace zx::server
