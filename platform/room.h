#pragma once
// The realtime room service as the game sees it: a connection with custom authentication, the
// lobby and its room list, matchmaking (random join on equal lobby-listed properties, create,
// both in one step, join by name), the current room (properties, members, host, open and visible
// flags) and numbered events relayed reliably and in order to the other members.
//
// services/ implements it over WebSocket or over an in-memory network. Game code reaches it as
// currentDevice().service<zx::RoomClient>().
//
// Threading and callbacks: every method is called on the owning device's thread (inside its
// frame). Results arrive later, never from inside the call, through RoomListener methods that run
// on the same device at the start of a frame (delivered through Device::post, never from the
// network thread). The local view (room, members, host, lobby list) is updated just before the
// listeners hear of the change, so a listener reading the client sees the new state.
//
// Listeners: any number of RoomListener objects, added and removed by reference. A listener is
// not owned; it removes itself before it dies (typically in its component's onDestroy). Adding
// or removing listeners inside a callback is allowed: a listener removed during a dispatch is not
// called again, one added during a dispatch hears only later callbacks.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zx {

// Key to text. Integers are written as decimal text.
using RoomProperties = std::map<std::string, std::string>;

// Custom authentication for the realtime services: the user id and the parameters the server
// checks ("username" = the backend player id, "Token" = the backend's realtime token).
struct AuthValues {
  std::string userId;
  std::map<std::string, std::string> parameters;
};

// A room as the lobby lists it: only the lobby-listed properties are present.
struct RoomInfo {
  std::string name;
  RoomProperties properties;
  int memberCount = 0;
  int maxMembers = 0;  // 0: no limit
  bool isOpen = true;
  bool isVisible = true;
};

struct RoomOptions {
  int maxMembers = 0;  // 0: no limit
  RoomProperties properties;
  std::vector<std::string> lobbyProperties;  // names of the properties the lobby lists
  bool isOpen = true;
  bool isVisible = true;
};

// A member of the current room. Actor numbers start at 1 in each room, grow with every join and
// are never reused within that room.
struct RoomMember {
  int actorNumber = 0;
  std::string name;  // the member name set with setMemberName (the backend player id)
  bool operator==(const RoomMember&) const = default;
};

// The content of a room event: nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, int32_t, std::string>;

enum class RoomError {
  NoMatchFound,   // random join: no open, visible room with a free seat has the expected properties
  NameTaken,      // create: a room of that name exists
  NotFound,       // join by name: no such room
  RoomFull,       // join by name: no free seat
  RoomClosed,     // join by name: the room is closed
  NotReady,       // not connected, or an operation of the same kind is already under way
  AlreadyInRoom,  // leave the current room first
  InvalidRequest,  // refused by the service (bad name, too many properties, ...)
  NotEnoughCoins,  // the balance the server keeps does not cover the table's stake
};
constexpr const char* toString(RoomError error) {
  switch (error) {
    case RoomError::NoMatchFound:
      return "NoMatchFound";
    case RoomError::NameTaken:
      return "NameTaken";
    case RoomError::NotFound:
      return "NotFound";
    case RoomError::RoomFull:
      return "RoomFull";
    case RoomError::RoomClosed:
      return "RoomClosed";
    case RoomError::NotReady:
      return "NotReady";
    case RoomError::AlreadyInRoom:
      return "AlreadyInRoom";
    case RoomError::InvalidRequest:
      return "InvalidRequest";
    case RoomError::NotEnoughCoins:
      return "NotEnoughCoins";
  }
  return "Unknown";
}

enum class DisconnectCause {
  ClientRequest,         // disconnect() was called
  BackgroundTimeout,     // the app stayed in the background longer than the time-out in force
  ConnectFailed,         // the server could not be reached
  AuthenticationFailed,  // the server refused the user id or token
  ConnectionLost,        // the connection broke or the server stopped answering
  ServerClosed,          // the server closed the connection (shutdown, limits, protocol error)
};
constexpr const char* toString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::ClientRequest:
      return "ClientRequest";
    case DisconnectCause::BackgroundTimeout:
      return "BackgroundTimeout";
    case DisconnectCause::ConnectFailed:
      return "ConnectFailed";
    case DisconnectCause::AuthenticationFailed:
      return "AuthenticationFailed";
    case DisconnectCause::ConnectionLost:
      return "ConnectionLost";
    case DisconnectCause::ServerClosed:
      return "ServerClosed";
  }
  return "Unknown";
}

// Callbacks of the room service; each has an empty default so a listener overrides only what
// it needs. Order guarantees: onCreatedRoom comes before onJoinedRoom for the creator;
// onMemberEntered, onMemberLeft, onHostChanged and onEvent keep the order the server sent them.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  // The connection is ready for matchmaking: after connect(), and again after leaving a room.
  virtual void onConnectedToMaster() {}
  // joinLobby() succeeded; room list updates follow while in the lobby.
  virtual void onJoinedLobby() {}
  // The lobby's room list changed; the full new list (also in roomList()).
  virtual void onRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void onJoinRandomFailed(RoomError /*error*/, const std::string& /*message*/) {}
  // This device created the room (and is its host); onJoinedRoom follows.
  virtual void onCreatedRoom() {}
  virtual void onCreateRoomFailed(RoomError /*error*/, const std::string& /*message*/) {}
  // This device is in a room (after create, random join or join by name).
  virtual void onJoinedRoom() {}
  virtual void onJoinRoomFailed(RoomError /*error*/, const std::string& /*message*/) {}
  // leaveRoom() completed; onConnectedToMaster follows.
  virtual void onLeftRoom() {}
  // Another member joined or left the current room (a member whose connection died leaves).
  virtual void onMemberEntered(const RoomMember& /*member*/) {}
  virtual void onMemberLeft(const RoomMember& /*member*/) {}
  // The host role passed to another member (the old host left).
  virtual void onHostChanged(const RoomMember& /*newHost*/) {}
  // A member (oneself included) set room properties; `changed` holds the keys set.
  virtual void onRoomPropertiesChanged(const RoomProperties& /*changed*/) {}
  // An event another member raised; never one's own.
  virtual void onEvent(uint8_t /*code*/, const EventContent& /*content*/, int /*senderActor*/) {}
  // The server refused a request of this device that has no failure answer of its own (a
  // raised event, a property change) while it is in a room; the connection stays.
  virtual void onRequestRefused(RoomError /*error*/, const std::string& /*message*/) {}
  // The connection ended; the room, if any, is gone from the local view.
  virtual void onDisconnected(DisconnectCause /*cause*/) {}
  // Right after onConnectedToMaster: the server holds this player's seat `actor` in the running
  // match of room `room` for `secondsLeft` more seconds (the earlier connection went away);
  // rejoinRoom takes it back.
  virtual void onSeatHeld(const std::string& /*room*/, int /*actor*/, int /*secondsLeft*/) {}
};

class RoomClient {
 public:
  virtual ~RoomClient() = default;

  // --- listeners
  // Controllers add themselves when created (the online manager for its whole life, match
  // screens while they live) and remove themselves before they are destroyed.
  virtual void addListener(RoomListener& listener) = 0;
  virtual void removeListener(RoomListener& listener) = 0;

  // --- connection
  // Login, after the backend gave a realtime token: connects; onConnectedToMaster or
  // onDisconnected follows. appId names the application the token was issued for.
  virtual void connect(const std::string& appId, const std::string& appVersion,
                       const AuthValues& auth) = 0;
  // After a lost connection: connects again with the credentials of the last connect();
  // onConnectedToMaster or onDisconnected follows.
  virtual void reconnect() = 0;
  // User switch: leaves any room and closes the connection; onDisconnected(ClientRequest) follows.
  virtual void disconnect() = 0;
  // Readiness polls of the online manager: connected and able to match (not mid-connect).
  virtual bool isConnectedAndReady() const = 0;
  // Login, right after connect: the name other members see; also sent to the server when changed.
  virtual void setMemberName(const std::string& name) = 0;
  // In-match chat, when composing a message: the local member name.
  virtual const std::string& memberName() const = 0;

  // --- lobby
  // Online manager on onConnectedToMaster: enters the lobby; onJoinedLobby follows.
  virtual void joinLobby() = 0;
  // Readiness polls of the online manager.
  virtual bool inLobby() const = 0;
  // Join by code: the rooms the lobby lists now (open and visible rooms only).
  virtual const std::vector<RoomInfo>& roomList() const = 0;

  // --- matchmaking
  // Public table search: joins a random open, visible room with a free seat whose lobby-listed
  // properties equal every expected one; onJoinedRoom or onJoinRandomFailed follows.
  virtual void joinRandomRoom(const RoomProperties& expected) = 0;
  // Public table search: the random join above or, when no room matches, the creation of an
  // open, visible room with `options` (named by the server), in one step on the server, so
  // that players who search the same table together always meet. Every expected property
  // must be among the options' properties and lobby-listed (the options' open and visible
  // flags are not used). onJoinedRoom follows (after onCreatedRoom when it created the room),
  // or onCreateRoomFailed.
  virtual void joinOrCreateRoom(const RoomProperties& expected, const RoomOptions& options) = 0;
  // Private room (an eight-digit code; an empty name lets the server name it);
  // onCreatedRoom + onJoinedRoom, or onCreateRoomFailed follows.
  virtual void createRoom(const std::string& name, const RoomOptions& options) = 0;
  // Join by code and accepted invitations: onJoinedRoom or onJoinRoomFailed follows.
  virtual void joinRoom(const std::string& name) = 0;
  // Cancel, leaving a match, accepting an invitation while searching: onLeftRoom follows.
  virtual void leaveRoom() = 0;
  // Back into a match after onSeatHeld: onJoinedRoom (then the match's restore event) or
  // onJoinRoomFailed follows.
  virtual void rejoinRoom(const std::string& name, int actor) = 0;

  // --- the current room (empty values when not in a room)
  // Matchmaking and match screen: whether a room is joined now.
  virtual bool inRoom() const = 0;
  // Match-finding screen after creation: the room code to show and share.
  virtual const std::string& roomName() const = 0;
  // Matchmaking on joining: reads "bt" and "fp". All properties, listed or not.
  virtual const RoomProperties& roomProperties() const = 0;
  // Merges `changes` into the room's properties (the own view at once); every member then
  // hears onRoomPropertiesChanged.
  virtual void setRoomProperties(const RoomProperties& changes) = 0;
  // Matchmaking, on joins and leaves: members including oneself.
  virtual int memberCount() const = 0;
  virtual int maxMembers() const = 0;
  // Match screen start (who is still here): every member including oneself, by actor number.
  virtual std::vector<RoomMember> members() const = 0;
  // Matchmaking on joining, friend menu: the other members, by actor number.
  virtual std::vector<RoomMember> otherMembers() const = 0;
  // Events and host changes: the own actor number in the current room (0 when in none).
  virtual int ownActor() const = 0;
  // Bot wait and start: whether this device holds the host role; hostActor() names the host.
  virtual bool isHost() const = 0;
  virtual int hostActor() const = 0;
  // Matchmaking closes and hides a room when it is full or when bots fill it.
  virtual bool isOpen() const = 0;
  virtual void setOpen(bool open) = 0;
  virtual bool isVisible() const = 0;
  virtual void setVisible(bool visible) = 0;

  // --- events
  // Every match event: sent reliably, in order, to every other member (never back to oneself).
  // Dropped with a log line when not in a room.
  virtual void raiseEvent(uint8_t code, const EventContent& content) = 0;
  // Match-finding screen when the app is paused or resumed: sends everything queued at once.
  virtual void sendOutgoingNow() = 0;

  // --- background
  // Online manager at start and match screens on enter and leave: how long, in seconds of the
  // device clock, the connection may stay in the background before the client drops it.
  virtual void setBackgroundTimeout(double seconds) = 0;
  virtual double backgroundTimeout() const = 0;
  // The app (the platform layer) when it goes to the background (true) or returns (false).
  // Past the time-out the connection is dropped and onDisconnected(BackgroundTimeout) follows.
  virtual void setApplicationPaused(bool paused) = 0;
};

}  // namespace zx
