/*
 * Turns room calls into protocol messages and server messages into listener calls, while keeping a
 * local copy of the lobby and the current room. A matchmaking call passes checkCanMatch(), sets
 * pending_ and, except for a rejoin, stays in request_ until an answer clears it. A redirect
 * reopens the connection elsewhere, and the Connected that follows sends the kept request again.
 * handle() changes the local copy before it notifies, so listeners read the new state from inside
 * their callbacks. A drop clears the copy, but stays hidden from listeners while a followed
 * redirect may still be retried.
 */
#include "services/room_client.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "protocol/room_codec.h"

namespace zx::services {

namespace rm = protocol::room;

namespace {

// Several server codes share one RoomError: the three that mean the client is not in a state to
// ask become NotReady. A code without a case falls to InvalidRequest, so add a case when callers
// must tell a new one apart.
RoomError toRoomError(rm::Errc code) {
  switch (code) {
    case rm::Errc::NoMatch:
      return RoomError::NoMatchFound;
    case rm::Errc::NameTaken:
      return RoomError::NameTaken;
    case rm::Errc::RoomMissing:
      return RoomError::NotFound;
    case rm::Errc::RoomFull:
      return RoomError::RoomFull;
    case rm::Errc::RoomClosed:
      return RoomError::RoomClosed;
    case rm::Errc::AlreadyInRoom:
      return RoomError::AlreadyInRoom;
    case rm::Errc::NotEnoughCoins:
      return RoomError::NotEnoughCoins;
    case rm::Errc::NotAuthenticated:
    case rm::Errc::NotInRoom:
    case rm::Errc::Unavailable:
      return RoomError::NotReady;
    default:
      return RoomError::InvalidRequest;
  }
}

// roomName() and roomProperties() return references, so outside a room they need objects that
// outlive the call.
const std::string kEmpty;
const RoomProperties kNoProperties;

// Clamps before narrowing: 300 becomes 255 instead of wrapping to 44, and -1 becomes 0 instead of
// 255.
std::uint8_t wireMembers(int maxMembers) {
  return static_cast<std::uint8_t>(std::clamp(maxMembers, 0, 255));
}

}  // namespace

NetworkRoomClient::NetworkRoomClient(Device& device, TransportFactory transports)
    : ServiceClient(device, std::move(transports), "room") {}

// Both scheduled calls capture this client, so neither may stay scheduled once it is gone.
NetworkRoomClient::~NetworkRoomClient() {
  backgroundCheck_.cancel();
  retry_.cancel();
}

// ---- connection ---------------------------------------------------------------------------

void NetworkRoomClient::connect(const std::string& appId, const std::string& appVersion,
                                const AuthValues& auth) {
  if (!open(appId, appVersion, auth)) return;
  // Only an empty name takes the user id; one given earlier through setMemberName() stays.
  if (memberName_.empty()) memberName_ = auth.userId;
  // The background check stops rescheduling itself while disconnected, so a connection made during
  // a pause has to start it again.
  if (paused_) watchBackground();
}

void NetworkRoomClient::reconnect() {
  if (appId().empty()) return spdlog::warn("room: reconnect before any connect; ignored");
  const AuthValues last = auth();
  connect(appId(), appVersion(), last);
}

// The client is not ready yet after this hello: that takes the server's Connected, on which
// handle() calls markReady(). A connection opened for a redirect goes the same way.
void NetworkRoomClient::opened() { send(hello<rm::Connect>()); }

void NetworkRoomClient::setMemberName(const std::string& name) {
  // The server names members by their authenticated user id; the game sets both to the
  // backend player id, so a different name can only stay local.
  if (phase() != Phase::Disconnected && name != auth().userId)
    spdlog::warn("room: member name '{}' differs from the user id; others see the user id", name);
  memberName_ = name;
}

// While a redirect is being followed, a lost connection first tries again without telling
// listeners. The client's own disconnect skips that and ends the request for good, including a
// retry that is already scheduled.
void NetworkRoomClient::dropped(DisconnectCause cause) {
  if (following_ && cause != DisconnectCause::ClientRequest && retryAfterLostRedirect()) return;
  following_ = false;
  request_.reset();
  retry_.cancel();
  resetView();
  notifyLater([cause](RoomListener& l) { l.onDisconnected(cause); });
}

// Leaves request_, hops_ and following_ alone, because retryAfterLostRedirect() calls this and
// still needs the request to send again.
void NetworkRoomClient::resetView() {
  inLobby_ = lobbyRequested_ = createdPending_ = false;
  roomList_.clear();
  pending_ = Pending::None;
  room_.reset();
}

void NetworkRoomClient::send(const rm::ClientMessage& message) {
  sendFrame(rm::encodeFrame(message));
}

// ---- redirects ----------------------------------------------------------------------------

namespace {
// Redirects and retries share this limit. Both places count up before they compare, so the sixth
// hop still goes ahead and the seventh is refused.
constexpr int kMaxHops = 6;
// A node that has just gone is still named by the others until they notice (about 2 s).
constexpr float kRetryAfterSeconds = 1.0f;
}  // namespace

// Callers have passed checkCanMatch(), so no other request is waiting whose message would be
// overwritten. The hop count starts at zero each time, so an earlier request's redirects do not
// use up this one's limit.
void NetworkRoomClient::request(Pending kind, rm::ClientMessage message) {
  pending_ = kind;
  hops_ = 0;
  request_ = message;
  send(message);
}

// Does not touch pending_, which the callers set to None themselves. With request_ empty, a later
// redirect is ignored and a later drop is reported instead of retried.
void NetworkRoomClient::answered() {
  request_.reset();
  hops_ = 0;
}

// Moves the waiting request to the node at `url`. following_ is set before reopen(), so both
// outcomes find it: Connected sends the request again, and a lost connection leads to a retry.
void NetworkRoomClient::followRedirect(const std::string& url) {
  if (!request_ || pending_ == Pending::None)
    return spdlog::warn("room: redirect to {} without a request; ignored", url);
  if (!redirectTransports_) return failRequest("the room lives on another server: " + url);
  if (++hops_ > kMaxHops) return failRequest("redirected too often");
  spdlog::info("room: the server sends this request to {}", url);
  following_ = true;
  // The factory holds its own copies of the transports and the url, so it does not depend on the
  // Redirect message after that has been handled.
  reopen([transports = redirectTransports_, url] { return transports(url); });
}

// The node a redirect named could not be reached: ask the first server again, a little later.
bool NetworkRoomClient::retryAfterLostRedirect() {
  // Without a request the count stays untouched. Returning false makes dropped() clear up and
  // report the disconnect to the listeners.
  if (!request_ || ++hops_ > kMaxHops) return false;
  spdlog::info("room: the server a redirect named is not there; asking again");
  resetView();
  pending_ = Pending::None;
  // resetView() has cleared pending_, so the kind is read back from the type of the kept message;
  // whatever is none of the first three counts as a Join. It must be restored, since
  // followRedirect() ignores a redirect with nothing pending and failRequest() picks its callback
  // by it.
  const Pending kind = [&] {
    if (std::holds_alternative<rm::JoinRandom>(*request_)) return Pending::JoinRandom;
    if (std::holds_alternative<rm::JoinOrCreate>(*request_)) return Pending::JoinOrCreate;
    if (std::holds_alternative<rm::Create>(*request_)) return Pending::Create;
    return Pending::Join;
  }();
  pending_ = kind;
  retry_.cancel();
  // The state is checked again when the delay is over, because the client may have connected or
  // been closed in the meantime.
  retry_ = device().scheduler().after(kRetryAfterSeconds, whileAlive([this] {
                                        if (phase() == Phase::Disconnected && following_)
                                          reopen(nullptr);
                                      }));
  return true;
}

// Clears pending_ and the kept request before notifying, so a listener may start another request
// from its callback; `kind` remembers which callback is due. JoinOrCreate reports through
// onCreateRoomFailed, as Create does.
void NetworkRoomClient::failRequest(const std::string& why) {
  spdlog::warn("room: {}", why);
  const Pending kind = pending_;
  pending_ = Pending::None;
  answered();
  notify([&](RoomListener& l) {
    if (kind == Pending::JoinRandom)
      l.onJoinRandomFailed(RoomError::NotFound, why);
    else if (kind == Pending::Join)
      l.onJoinRoomFailed(RoomError::NotFound, why);
    else
      l.onCreateRoomFailed(RoomError::InvalidRequest, why);
  });
}

// ---- lobby and matchmaking ----------------------------------------------------------------

void NetworkRoomClient::joinLobby() {
  if (phase() != Phase::Ready || room_ || pending_ != Pending::None) {
    spdlog::warn("room: joinLobby when not on the matchmaking server; ignored");
    return;
  }
  // A repeated call sends nothing while the first is unanswered or the client is already in the
  // lobby.
  if (inLobby_ || lobbyRequested_) return;
  lobbyRequested_ = true;
  send(rm::JoinLobby{});
}

// Decides whether a matchmaking call may go out; a refusal reaches the listeners on a later frame,
// not inside the caller's own call. Pending is tested before the room, so a join made right after
// leaveRoom() gets NotReady, not AlreadyInRoom, until Left arrives.
bool NetworkRoomClient::checkCanMatch(const char* what,
                                      void (RoomListener::*failed)(RoomError, const std::string&)) {
  std::optional<RoomError> error;
  if (phase() != Phase::Ready || pending_ != Pending::None)
    error = RoomError::NotReady;
  else if (room_)
    error = RoomError::AlreadyInRoom;
  if (!error) return true;
  std::string message = std::string(what) + ": " + toString(*error);
  spdlog::warn("room: {}", message);
  // The error and message are captured by value because these locals are gone when the call runs.
  notifyLater([failed, e = *error, message](RoomListener& l) { (l.*failed)(e, message); });
  return false;
}

void NetworkRoomClient::joinRandomRoom(const RoomProperties& expected) {
  if (!checkCanMatch("joinRandomRoom", &RoomListener::onJoinRandomFailed)) return;
  request(Pending::JoinRandom, rm::JoinRandom{expected});
}

void NetworkRoomClient::joinOrCreateRoom(const RoomProperties& expected,
                                         const RoomOptions& options) {
  if (!checkCanMatch("joinOrCreateRoom", &RoomListener::onCreateRoomFailed)) return;
  request(Pending::JoinOrCreate, rm::JoinOrCreate{expected, wireMembers(options.maxMembers),
                                                  options.properties, options.lobbyProperties});
}

void NetworkRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  if (!checkCanMatch("createRoom", &RoomListener::onCreateRoomFailed)) return;
  rm::Create create;
  create.name = name;
  create.maxMembers = wireMembers(options.maxMembers);
  create.properties = options.properties;
  create.lobbyProperties = options.lobbyProperties;
  create.isOpen = options.isOpen;
  create.isVisible = options.isVisible;
  request(Pending::Create, create);
}

void NetworkRoomClient::joinRoom(const std::string& name) {
  if (!checkCanMatch("joinRoom", &RoomListener::onJoinRoomFailed)) return;
  request(Pending::Join, rm::Join{name});
}

// Bypasses request(), so no message is kept for sending again. It shares Pending::Join and
// onJoinRoomFailed with joinRoom().
void NetworkRoomClient::rejoinRoom(const std::string& name, int actor) {
  if (!checkCanMatch("rejoinRoom", &RoomListener::onJoinRoomFailed)) return;
  pending_ = Pending::Join;
  send(rm::Rejoin{name, actor});
}

// Only asks to leave: room_ stays until the server's Left arrives, so inRoom() is still true and
// events are still delivered. Until then Pending::Leave turns a second call into a no-op and holds
// back new matchmaking.
void NetworkRoomClient::leaveRoom() {
  if (!room_ || pending_ == Pending::Leave) {
    spdlog::debug("room: leaveRoom when in no room; ignored");
    return;
  }
  pending_ = Pending::Leave;
  send(rm::Leave{});
}

// ---- the current room ---------------------------------------------------------------------

const std::string& NetworkRoomClient::roomName() const { return room_ ? room_->name : kEmpty; }

const RoomProperties& NetworkRoomClient::roomProperties() const {
  return room_ ? room_->properties : kNoProperties;
}

// Merges into the local copy at once, without waiting for the server: {a:1, b:2} with the change
// {b:3} becomes {a:1, b:3}. Listeners are not notified here; that happens when a PropertiesChanged
// message arrives.
void NetworkRoomClient::setRoomProperties(const RoomProperties& changes) {
  if (!room_) return spdlog::warn("room: setRoomProperties when in no room; ignored");
  for (const auto& [k, v] : changes) room_->properties[k] = v;
  send(rm::SetProperties{changes});
}

std::vector<RoomMember> NetworkRoomClient::members() const {
  return room_ ? room_->members : std::vector<RoomMember>{};
}

std::vector<RoomMember> NetworkRoomClient::otherMembers() const {
  std::vector<RoomMember> out;
  if (room_)
    for (const auto& m : room_->members)
      if (m.actorNumber != room_->ownActor) out.push_back(m);
  return out;
}

// The local flag changes at once, and the message fills in only this flag; setVisible() does the
// same for the other one.
void NetworkRoomClient::setOpen(bool open) {
  if (!room_) return spdlog::warn("room: setOpen when in no room; ignored");
  room_->isOpen = open;
  rm::SetFlags flags;
  flags.isOpen = open;
  send(flags);
}

void NetworkRoomClient::setVisible(bool visible) {
  if (!room_) return spdlog::warn("room: setVisible when in no room; ignored");
  room_->isVisible = visible;
  rm::SetFlags flags;
  flags.isVisible = visible;
  send(flags);
}

// Nothing is delivered locally: onEvent comes only from Event messages the server sends.
void NetworkRoomClient::raiseEvent(uint8_t code, const EventContent& content) {
  if (!room_) return spdlog::warn("room: event {} raised when in no room; dropped", code);
  send(rm::RaiseEvent{code, content});
}

// ---- background ---------------------------------------------------------------------------

void NetworkRoomClient::setApplicationPaused(bool paused) {
  // A repeated pause must not move pausedAt_, or the timeout would start over.
  if (paused == paused_) return;
  // Queued messages go out now, since no frame may run during the pause to send them later.
  flush();
  if (paused) {
    paused_ = true;
    pausedAt_ = device().time().realtime();
    watchBackground();
    return;
  }
  // Back in front: a phone may have run no frames while away, so judge the whole absence now.
  double away = device().time().realtime() - pausedAt_;
  paused_ = false;
  backgroundCheck_.cancel();
  // The comparison is strict: with the default of 60 seconds, an absence of exactly 60 keeps the
  // connection and 61 drops it.
  if (phase() != Phase::Disconnected && away > backgroundTimeout_)
    drop(DisconnectCause::BackgroundTimeout);
}

// Covers a pause during which frames still run: the check schedules itself again until the timeout
// passes, the app returns or the connection ends. Cancelling first keeps at most one check
// scheduled.
void NetworkRoomClient::watchBackground() {
  backgroundCheck_.cancel();
  backgroundCheck_ =
      device().scheduler().after(0, whileAlive([this] {
                                   if (!paused_ || phase() == Phase::Disconnected) return;
                                   if (device().time().realtime() - pausedAt_ > backgroundTimeout_)
                                     drop(DisconnectCause::BackgroundTimeout);
                                   else
                                     watchBackground();
                                 }));
}

// ---- what the server says -----------------------------------------------------------------

void NetworkRoomClient::received(const Bytes& message) {
  // One arrival may hold several messages; they are decoded into a list before the first is
  // handled, and a decoding error is passed to dispatch() along with them.
  std::vector<rm::ServerMessage> messages;
  auto error = rm::decodeServerFrames(message, messages);
  dispatch(messages, error, [this](const rm::ServerMessage& m) { handle(m); });
}

// Updates about the current room are dropped when room_ is empty. A message type without a branch
// here is silently ignored, as the chain has no final else.
void NetworkRoomClient::handle(const rm::ServerMessage& message) {
  std::visit(
      [this](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, rm::Connected>) {
          // Must come before the notification, so that a listener can call joinLobby() or a join
          // from onConnectedToMaster.
          markReady();
          if (following_ && request_) {  // on the node it was sent to: the same request again
            following_ = false;
            send(*request_);
            // Listeners hear nothing of the change of server; the answer to the repeated request
            // is what they are waiting for.
            return;
          }
          following_ = false;
          notify([](RoomListener& l) { l.onConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, rm::LobbyJoined>) {
          inLobby_ = true;
          lobbyRequested_ = false;
          roomList_.clear();
          notify([](RoomListener& l) { l.onJoinedLobby(); });
        } else if constexpr (std::is_same_v<T, rm::RoomListUpdate>) {
          handleRoomList(m);
        } else if constexpr (std::is_same_v<T, rm::JoinRandomFailed>) {
          pending_ = Pending::None;
          answered();
          notify([&](RoomListener& l) { l.onJoinRandomFailed(toRoomError(m.reason), m.message); });
        } else if constexpr (std::is_same_v<T, rm::Created>) {
          createdPending_ = true;  // reported with Joined, when the room's state is known
        } else if constexpr (std::is_same_v<T, rm::CreateFailed>) {
          pending_ = Pending::None;
          answered();
          notify([&](RoomListener& l) { l.onCreateRoomFailed(toRoomError(m.reason), m.message); });
        } else if constexpr (std::is_same_v<T, rm::Joined>) {
          handleJoined(m.room);
        } else if constexpr (std::is_same_v<T, rm::JoinFailed>) {
          pending_ = Pending::None;
          answered();
          notify([&](RoomListener& l) { l.onJoinRoomFailed(toRoomError(m.reason), m.message); });
        } else if constexpr (std::is_same_v<T, rm::MemberEntered>) {
          if (!room_) return;
          RoomMember member{m.member.actor, m.member.name};
          room_->members.push_back(member);
          notify([&](RoomListener& l) { l.onMemberEntered(member); });
        } else if constexpr (std::is_same_v<T, rm::MemberLeft>) {
          handleMemberLeft(m.actor);
        } else if constexpr (std::is_same_v<T, rm::HostChanged>) {
          handleHostChanged(m.actor);
        } else if constexpr (std::is_same_v<T, rm::PropertiesChanged>) {
          if (!room_) return;
          for (const auto& [k, v] : m.changes) room_->properties[k] = v;
          notify([&](RoomListener& l) { l.onRoomPropertiesChanged(m.changes); });
        } else if constexpr (std::is_same_v<T, rm::FlagsChanged>) {
          if (!room_) return;
          // Stored without a notification; callers see the change through isOpen() and
          // isVisible().
          room_->isOpen = m.isOpen;
          room_->isVisible = m.isVisible;
        } else if constexpr (std::is_same_v<T, rm::Left>) {
          // Cleared before notifying, so inRoom() is already false in onLeftRoom and a new request
          // is possible.
          room_.reset();
          pending_ = Pending::None;
          notify([](RoomListener& l) { l.onLeftRoom(); });
          // Leaving returns the client to matchmaking, which is announced like a fresh connection.
          // The phase is tested again because a listener may have disconnected in onLeftRoom.
          if (phase() == Phase::Ready) notify([](RoomListener& l) { l.onConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, rm::Event>) {
          if (!room_) return;
          notify([&](RoomListener& l) { l.onEvent(m.code, m.content, m.senderActor); });
        } else if constexpr (std::is_same_v<T, rm::Error>) {
          serverError(m);
          if (!m.closing && room_)
            notify([&](RoomListener& l) { l.onRequestRefused(toRoomError(m.code), m.message); });
        } else if constexpr (std::is_same_v<T, rm::SeatHeld>) {
          // Needs no current room, unlike events: the message itself names the room and the actor.
          notify([&](RoomListener& l) { l.onSeatHeld(m.room, m.actor, m.secondsLeft); });
        } else if constexpr (std::is_same_v<T, rm::Redirect>) {
          followRedirect(m.url);
        }
      },
      message);
}

// Builds the whole room from the server's state and replaces any earlier copy, so both callbacks
// below see complete members, properties and host. This also ends the pending request, whether it
// was a join or a create.
void NetworkRoomClient::handleJoined(const rm::RoomState& state) {
  Room room;
  room.name = state.name;
  room.properties = state.properties;
  room.maxMembers = state.maxMembers;
  room.isOpen = state.isOpen;
  room.isVisible = state.isVisible;
  for (const auto& m : state.members) room.members.push_back({m.actor, m.name});
  room.hostActor = state.hostActor;
  room.ownActor = state.ownActor;
  room_ = std::move(room);
  pending_ = Pending::None;
  answered();
  inLobby_ = lobbyRequested_ = false;  // a room member is out of the lobby
  roomList_.clear();
  // A creator gets onCreatedRoom first, then onJoinedRoom. The flag is cleared before the call so
  // that the next join does not report a creation again.
  if (createdPending_) {
    createdPending_ = false;
    notify([](RoomListener& l) { l.onCreatedRoom(); });
  }
  // A listener may have closed the connection in onCreatedRoom, which empties room_; then there is
  // no join left to report.
  if (room_) notify([](RoomListener& l) { l.onJoinedRoom(); });
}

// Applies a change list keyed by room name: with A and B known, an update that removes B and
// carries C leaves A and C. A reset empties the list first, so the update then stands for the full
// list.
void NetworkRoomClient::handleRoomList(const rm::RoomListUpdate& update) {
  // An update that arrives after a room was joined would otherwise refill the list that
  // handleJoined() has emptied.
  if (!inLobby_) return;
  if (update.reset) roomList_.clear();
  for (const auto& info : update.rooms) {
    auto it = std::find_if(roomList_.begin(), roomList_.end(),
                           [&](const RoomInfo& r) { return r.name == info.name; });
    if (info.removed) {
      // Removal of a room that is not in the list is simply skipped.
      if (it != roomList_.end()) roomList_.erase(it);
      continue;
    }
    RoomInfo entry{info.name,       info.listed, info.memberCount,
                   info.maxMembers, info.isOpen, info.isVisible};
    // A known room is overwritten where it stands, so it keeps its position; a new one goes to the
    // end.
    if (it == roomList_.end())
      roomList_.push_back(std::move(entry));
    else
      *it = std::move(entry);
  }
  notify([this](RoomListener& l) { l.onRoomListUpdate(roomList_); });
}

void NetworkRoomClient::handleMemberLeft(int actor) {
  if (!room_) return;
  auto& members = room_->members;
  auto it = std::find_if(members.begin(), members.end(),
                         [&](const RoomMember& m) { return m.actorNumber == actor; });
  if (it == members.end()) return spdlog::warn("room: unknown actor {} left", actor);
  // Copied before the erase, which invalidates the iterator; listeners get the departed member
  // while members() no longer holds it.
  RoomMember member = *it;
  members.erase(it);
  notify([&](RoomListener& l) { l.onMemberLeft(member); });
}

void NetworkRoomClient::handleHostChanged(int actor) {
  if (!room_) return;
  // Set before notifying, so isHost() already gives the new answer in onHostChanged.
  room_->hostActor = actor;
  // If the actor is not among the known members, listeners still get its number, with an empty
  // name.
  RoomMember host{actor, ""};
  for (const auto& m : room_->members)
    if (m.actorNumber == actor) host = m;
  notify([&](RoomListener& l) { l.onHostChanged(host); });
}

}  // namespace zx::services
