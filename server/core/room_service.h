#pragma once
// The realtime room service: connections, lobby and rooms, without sockets.
// Protocol: protocol/room_messages.h. Transport contract and threading: connection.h.
//
// Rules kept here:
// - Connect must come first and carry a valid realtime token whose player id equals the
//   user id; anything else closes the connection with Error{BadToken | NotAuthenticated}.
//   A second connection of the same user closes the older one (ConnectedElsewhere).
// - Random join: the oldest open, visible room with a free seat whose lobby-listed
//   properties equal every expected property; otherwise JoinRandomFailed.
// - Create fails when the name is taken; join fails when the room is missing, full or closed.
// - Join-or-create is that random join and, when it finds no room, a create, in one step: two
//   searchers of one table always end up in one room, however close their requests.
// - Actor numbers 1, 2, 3... per room, never reused. The host is the creator, then the
//   remaining member with the lowest actor number. Every member sees entered, left and
//   host-changed in the same order. An empty room is removed.
// - Events go, in order, to every other member, stamped with the sender's actor; one
//   encoded frame is shared by all recipients.
// - A room's lobby-listed properties stay within maxListedPropertyBytes together (Create and
//   SetProperties are refused beyond it), and the rooms created from one address stay within
//   maxRoomsPerAddress and maxListedBytesPerAddress, so the room list stays small.
// - Only the host changes a room's properties and flags.
// - Lobby members get RoomListUpdate frames: a full list on joining (split by room count and
//   encoded size), then every change of what they see (not of unlisted properties);
//   a closed or hidden room leaves the list (sent at once, or coalesced until flushLobby()
//   when batching). Parts go only while the member's queue has room (lobbyPendingBytes); the
//   rest follows from flushLobby(), the latest state of each room once. Joining or creating a
//   room leaves the lobby.
// - Names (user ids, room names, property names) are UTF-8 without control characters; every
//   other text is UTF-8.
// - A connection that goes away leaves its room as if it had left, except in a running refereed
//   match the player still plays in: the seat then waits for them (away: nothing is sent to it)
//   for the grace period, the others hear PlayerAway, a device whose ring for the away player's
//   turn ran out may ask for the turn's end (TurnTimeOut), and the player's next connection
//   hears SeatHeld and may Rejoin: Joined, then MatchRestored (the referee's state) to it and
//   PlayerBack to the others. Past the grace period the seat is given up as by a leaver.
//
// Threads: every call above is serialised by the caller (one thread at a time), except that
// each room's events may also come through the room's EventLane from any thread
// (connection.h): rooms then run in parallel, each behind its own gate, and a room's frames
// (events, entered, left, property and flag changes) still reach its members in one order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "protocol/room_messages.h"
#include "server/core/balance_board.h"
#include "server/core/coin_service.h"
#include "server/core/match_record.h"
#include "server/core/connection.h"
#include "server/core/realtime_token.h"
#include "server/core/settings.h"

namespace zx::server {

struct RoomStats {
  std::size_t connections = 0;
  std::size_t authenticated = 0;
  std::size_t lobbyMembers = 0;
  std::size_t rooms = 0;
  std::uint64_t eventsIn = 0;
  std::uint64_t eventsDelivered = 0;
  std::uint64_t movesRefused = 0;  // by the referees
  std::uint64_t matchesRefereed = 0;
  std::uint64_t refereeNanos = 0;  // time the referees took, relay excluded
  std::uint64_t redirects = 0;     // searches and joins sent to another node
};

// Told of the matches the rooms' referees follow (match_referee.h): when one starts (its stake)
// and when it is over (its places). Called on whichever thread runs the room, inside the room's
// gate, for several rooms at once: be thread-safe, hand the work over, never block or call back
// into the service.
struct MatchObserver {
  std::function<void(const MatchSettlement&)> started;
  std::function<void(const MatchSettlement&)> finished;
  // The record of a match that ended, or whose room emptied first.
  std::function<void(const MatchRecord&)> recorded;
};

// Where a table or a named room lives when several nodes share the service (server/cluster).
struct RoomHome {
  enum class Where { Here, Elsewhere, Unknown } where = Where::Here;
  std::string url;  // Elsewhere: the owning node's WebSocket address
};
// Called inside the service's gate: quick, no blocking, no calls back into the service.
// Unknown (the node is cut off from the others): the request is refused, to try again later.
using RoomPlacement = std::function<RoomHome(const std::string& key)>;

class RoomService {
 public:
  RoomService(const TokenSigner& tokens, RealtimeSettings settings, NowFn now);
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // A new, not yet authenticated connection whose frames go to `out`; `peer` is the client's
  // address (rooms and listed bytes are bounded per address), empty when there is none.
  ConnectionId open(Outbox& out, std::string peer = {});
  void receive(ConnectionId id, protocol::room::ClientMessage message);
  // Decodes every frame of one received message and handles them in order; an undecodable
  // frame closes the connection with Error{ProtocolError} (the frames before it count).
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes);
  // How many bytes from the front of `bytes` are whole, well-formed RaiseEvent frames: what a
  // transport may hand a room's EventLane (connection.h) instead of receiveBytes(). Any thread.
  static std::size_t leadingEvents(std::span<const std::uint8_t> bytes);
  // The peer went away (or the transport closes it): leaves its room, forgets the id.
  void disconnect(ConnectionId id);
  // With RealtimeSettings::batchLobbyUpdates: sends the room changes gathered since the last
  // call to every lobby member, the latest state of each room once. Then, batching or not,
  // sends the next parts of the list to members who are behind and have room again. The
  // transport calls it periodically (e.g. every 100 ms).
  void flushLobby();
  // Runs the rooms' timers: seats whose grace period is over are given up (their players leave
  // as any leaver). The transport calls it periodically (e.g. every 100 ms).
  void tick();
  // Closes every connection with Error{ServerShutdown} (clean shutdown).
  void closeAll(const std::string& reason);

  void observeMatches(MatchObserver observer);
  // From then on a table seats, and starts with, only members whose balance on `balances`
  // covers its stake (it must outlive the service); the board keeps the entries of players
  // connected here. Without it seats are not checked.
  void seatOnlyPayers(BalanceBoard& balances);
  // From then on JoinRandom, JoinOrCreate, Create and Join of a table or named room another
  // node owns are answered with Redirect to that node, and refused with Unavailable while the
  // owner is unknown. Without it every room lives here.
  void placeRooms(RoomPlacement placement);

  RoomStats stats() const;
  // True once `id` has sent an accepted Connect (false for unknown ids).
  bool isAuthenticated(ConnectionId id) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zx::server
