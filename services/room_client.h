#pragma once
// zx::RoomClient over any Transport, speaking the binary room protocol and keeping the local
// view of the lobby and the current room. One per device; see platform/room.h for the rules
// callers rely on.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/room.h"
#include "protocol/room_messages.h"
#include "services/listener_set.h"
#include "services/service_client.h"

namespace zx::services {

class NetworkRoomClient final : public RoomClient, public ServiceClient {
 public:
  NetworkRoomClient(Device& device, TransportFactory transports);
  ~NetworkRoomClient() override;

  void addListener(RoomListener& listener) override { listeners_.add(listener); }
  void removeListener(RoomListener& listener) override { listeners_.remove(listener); }

  void connect(const std::string& appId, const std::string& appVersion,
               const AuthValues& auth) override;
  void reconnect() override;
  void disconnect() override { close(); }
  // For tests and the simulator: the connection breaks here, as when the network drops.
  void loseConnection() { drop(DisconnectCause::ConnectionLost); }
  bool isConnectedAndReady() const override { return phase() == Phase::Ready; }
  void setMemberName(const std::string& name) override;
  const std::string& memberName() const override { return memberName_; }

  void joinLobby() override;
  bool inLobby() const override { return inLobby_; }
  // Returns a reference to the live list, so copy it if it must survive later updates.
  const std::vector<RoomInfo>& roomList() const override { return roomList_; }

  void joinRandomRoom(const RoomProperties& expected) override;
  void joinOrCreateRoom(const RoomProperties& expected, const RoomOptions& options) override;
  void createRoom(const std::string& name, const RoomOptions& options) override;
  void joinRoom(const std::string& name) override;
  void leaveRoom() override;
  void rejoinRoom(const std::string& name, int actor) override;

  // The presence of room_ is the only marker of being in a room.
  bool inRoom() const override { return room_.has_value(); }
  const std::string& roomName() const override;
  const RoomProperties& roomProperties() const override;
  void setRoomProperties(const RoomProperties& changes) override;
  int memberCount() const override { return room_ ? static_cast<int>(room_->members.size()) : 0; }
  int maxMembers() const override { return room_ ? room_->maxMembers : 0; }
  std::vector<RoomMember> members() const override;
  std::vector<RoomMember> otherMembers() const override;
  int ownActor() const override { return room_ ? room_->ownActor : 0; }
  // Both numbers start at 0 and would compare equal, so a new Room needs its actor numbers filled
  // in before anyone asks this.
  bool isHost() const override { return room_ && room_->hostActor == room_->ownActor; }
  int hostActor() const override { return room_ ? room_->hostActor : 0; }
  bool isOpen() const override { return room_ && room_->isOpen; }
  void setOpen(bool open) override;
  bool isVisible() const override { return room_ && room_->isVisible; }
  void setVisible(bool visible) override;

  void raiseEvent(uint8_t code, const EventContent& content) override;
  void sendOutgoingNow() override { flush(); }

  void setBackgroundTimeout(double seconds) override { backgroundTimeout_ = seconds; }
  double backgroundTimeout() const override { return backgroundTimeout_; }
  void setApplicationPaused(bool paused) override;

  // Follows the server's redirects (a table or private room that lives on another node of a
  // cluster) through these transports; without them a redirected request fails.
  void followRedirects(AddressedTransports transports) {
    redirectTransports_ = std::move(transports);
  }

 private:
  enum class Pending { None, JoinRandom, JoinOrCreate, Create, Join, Leave };
  struct Room {
    std::string name;
    RoomProperties properties;
    int maxMembers = 0;
    bool isOpen = true, isVisible = true;
    std::vector<RoomMember> members;  // by actor number
    int hostActor = 0, ownActor = 0;
  };

  void opened() override;
  void received(const Bytes& message) override;
  // The base calls this from drop() after setting the phase to Disconnected, so
  // isConnectedAndReady() is already false here.
  void dropped(DisconnectCause cause) override;

  void send(const protocol::room::ClientMessage& message);
  // A matchmaking request: kept until answered, to ask again wherever the server redirects.
  void request(Pending kind, protocol::room::ClientMessage message);
  void answered();
  void followRedirect(const std::string& url);
  bool retryAfterLostRedirect();
  void failRequest(const std::string& why);
  template <class Fn>
  void notify(Fn fn) {
    listeners_.forEach(fn);
  }
  template <class Fn>
  void notifyLater(Fn fn) {  // on a later frame, if this client still lives
    later([this, fn] { notify(fn); });
  }
  bool checkCanMatch(const char* what, void (RoomListener::*failed)(RoomError, const std::string&));

  void handle(const protocol::room::ServerMessage& message);
  void handleJoined(const protocol::room::RoomState& state);
  void handleRoomList(const protocol::room::RoomListUpdate& update);
  void handleMemberLeft(int actor);
  void handleHostChanged(int actor);
  void resetView();
  void watchBackground();

  ListenerSet<RoomListener> listeners_;
  std::string memberName_;

  bool inLobby_ = false, lobbyRequested_ = false;
  std::vector<RoomInfo> roomList_;
  Pending pending_ = Pending::None;
  bool createdPending_ = false;  // Created arrived; reported together with Joined
  std::optional<Room> room_;

  AddressedTransports redirectTransports_;
  std::optional<protocol::room::ClientMessage> request_;  // sent, not yet answered
  int hops_ = 0;            // redirects and retries of the request so far
  bool following_ = false;  // connecting elsewhere to ask again
  CallHandle retry_;

  double backgroundTimeout_ = 60;
  bool paused_ = false;
  double pausedAt_ = 0;
  CallHandle backgroundCheck_;
};

}  // namespace zx::services
