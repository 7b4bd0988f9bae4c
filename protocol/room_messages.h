#pragma once
// Messages of the realtime room service: a client connects with custom authentication, may sit
// in the lobby to see the room list, creates or joins one room at a time and raises events to
// the other members. Frames and field encodings: protocol/wire.h; codec: protocol/room_codec.h.
//
// Typical order seen by a client: Connected -> (LobbyJoined, RoomListUpdate...) ->
// Created? -> Joined -> MemberEntered / MemberLeft / HostChanged / PropertiesChanged /
// FlagsChanged / Event ... -> Left (after LeaveRoom; the client is back on the matchmaking
// server, out of the lobby). Joining or creating a room leaves the lobby. A player whose
// connection went away during a match gets Connected -> SeatHeld on the next connection and
// may Rejoin -> Joined -> Event(MatchRestored) ...

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zx::protocol::room {

using Properties = std::map<std::string, std::string>;  // key -> text
// An event's content: nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

// Why a request failed or a connection is closed.
enum class Errc : std::uint8_t {
  None = 0,
  NotAuthenticated = 1,    // a request before a successful Connect
  BadToken = 2,            // token forged, expired, for another player or another app
  AlreadyConnected = 3,    // a second Connect on one connection
  ConnectedElsewhere = 4,  // the same user connected again; this older connection is closed
  NoMatch = 5,             // random join found no room
  NameTaken = 6,           // create: a room of that name exists
  RoomMissing = 7,         // join: no such room
  RoomFull = 8,
  RoomClosed = 9,
  NotInRoom = 10,
  AlreadyInRoom = 11,
  InvalidRequest = 12,  // a field over its limit (name, properties, members...)
  ProtocolError = 13,   // undecodable frame
  RateLimited = 14,
  ServerShutdown = 15,
  NotEnoughCoins = 16,  // join, create, start: a member's balance does not cover the table's stake
  Unavailable = 17,     // a node cut off from its cluster cannot place rooms now; try again later
};
inline constexpr std::uint8_t kMaxErrc = 17;
const char* describe(Errc code);

// ---- client -> server ----------------------------------------------------------------------

// Custom authentication: user id plus the parameters "username" and "Token". The token is the
// backend's realtime token; its player id must equal `userId`. The member name is `userId`.
struct Connect {
  std::string appId;
  std::string appVersion;
  std::string userId;
  std::string username;
  std::string token;
};
struct JoinLobby {};
// Joins the oldest open, visible room with a free seat whose lobby-listed properties equal
// every expected property.
struct JoinRandom {
  Properties expected;
};
// Creates a room and joins it as its first member (and host). An empty name lets the server
// pick a unique one. maxMembers 0 means the server's cap.
struct Create {
  std::string name;
  std::uint8_t maxMembers = 0;
  Properties properties;
  std::vector<std::string> lobbyProperties;  // names of properties shown in the lobby list
  bool isOpen = true;
  bool isVisible = true;
};
struct Join {
  std::string name;
};
struct Leave {};
struct SetProperties {
  Properties changes;  // merged into the room's properties
};
struct SetFlags {
  std::optional<bool> isOpen;  // absent: unchanged
  std::optional<bool> isVisible;
};
// Delivered reliably and in order to every other member, never back to the sender.
struct RaiseEvent {
  std::uint8_t code = 0;
  EventContent content;
};
// Random join and create in one step, so that searchers of the same table cannot miss each
// other between the two: joins the room JoinRandom{expected} would join, or else creates an
// open, visible room with a server-chosen name (as Create does). The created room must be one
// the same request finds: every expected pair is among `properties` and lobby-listed.
struct JoinOrCreate {
  Properties expected;
  std::uint8_t maxMembers = 0;
  Properties properties;
  std::vector<std::string> lobbyProperties;
};

// Takes back the seat `actor` of room `room` that the server holds for this player while their
// connection is away from a running match (SeatHeld said so); answered like Join.
struct Rejoin {
  std::string room;
  std::int32_t actor = 0;
};

using ClientMessage = std::variant<Connect, JoinLobby, JoinRandom, Create, Join, Leave,
                                   SetProperties, SetFlags, RaiseEvent, JoinOrCreate, Rejoin>;

// ---- server -> client ----------------------------------------------------------------------

struct Connected {  // ready for matchmaking
  std::string userId;
};
struct LobbyJoined {};
struct RoomInfo {
  std::string name;
  Properties listed;  // only the lobby-listed properties that have a value
  std::uint8_t memberCount = 0;
  std::uint8_t maxMembers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool removed = false;  // the room left the list (closed, hidden or gone)
};
// reset: forget the list held so far, then apply `rooms`. A large list comes as one reset
// frame followed by further frames without reset.
struct RoomListUpdate {
  bool reset = false;
  std::vector<RoomInfo> rooms;
};
struct JoinRandomFailed {
  Errc reason = Errc::NoMatch;
  std::string message;
};
struct Created {
  std::string name;
};
struct CreateFailed {
  Errc reason = Errc::NameTaken;
  std::string message;
};
struct Member {
  std::int32_t actor = 0;  // 1, 2, 3... per room, never reused
  std::string name;
};
struct RoomState {
  std::string name;
  Properties properties;
  std::vector<std::string> lobbyProperties;
  std::uint8_t maxMembers = 0;
  bool isOpen = true;
  bool isVisible = true;
  std::vector<Member> members;  // in actor order, the receiver included
  std::int32_t hostActor = 0;
  std::int32_t ownActor = 0;
};
struct Joined {
  RoomState room;
};
struct JoinFailed {
  Errc reason = Errc::RoomMissing;
  std::string message;
};
struct MemberEntered {
  Member member;
};
struct MemberLeft {
  std::int32_t actor = 0;
};
struct HostChanged {
  std::int32_t actor = 0;
};
struct PropertiesChanged {
  Properties changes;
};
struct FlagsChanged {
  bool isOpen = true;
  bool isVisible = true;
};
struct Left {};  // answer to Leave: back on the matchmaking server
struct Event {
  std::uint8_t code = 0;
  EventContent content;
  std::int32_t senderActor = 0;
};
// A failed request that has no dedicated answer, or (closing) the reason the server closes.
struct Error {
  Errc code = Errc::InvalidRequest;
  std::string message;
  bool closing = false;
};
// Right after Connected: this player's seat in a running match waits for them (their earlier
// connection went away) for `secondsLeft` more seconds; Rejoin takes it back.
struct SeatHeld {
  std::string room;
  std::int32_t actor = 0;
  std::int32_t secondsLeft = 0;
};

// When several nodes share the service: the table or private room asked for lives on another
// node. The answer to JoinRandom, JoinOrCreate, Create or Join; the client connects to `url`
// (a ws:// or wss:// address) and asks again there. Nothing changed here.
struct Redirect {
  std::string url;
};

using ServerMessage =
    std::variant<Connected, LobbyJoined, RoomListUpdate, JoinRandomFailed, Created, CreateFailed,
                 Joined, JoinFailed, MemberEntered, MemberLeft, HostChanged, PropertiesChanged,
                 FlagsChanged, Left, Event, Error, SeatHeld, Redirect>;

}  // namespace zx::protocol::room
