/*
 * Stands in for the room service using plain memory: most calls about connecting, joining and
 * creating are empty, and queries answer from fields that a test fills and reads. Outgoing events
 * end in `raised`. Incoming ones happen when a test calls deliver, memberLeaves or dropConnection,
 * which run the registered listeners before they return. The local member is fixed as actor 1 and
 * host, but nothing here adds it to `all`, so the test has to.
 */
#pragma once
// A room client that is always in one room with fixed members; events raised are recorded and
// events are delivered by the test calling the listeners.
#include <vector>

#include "platform/room.h"

namespace zx::testing {

class FakeRoom : public RoomClient {
 public:
  std::vector<RoomMember> all;  // including oneself (actor 1)
  struct Raised {
    uint8_t code;
    EventContent content;
  };
  std::vector<Raised> raised;
  // Not owned. A listener must be removed before it is destroyed, or the next delivery calls
  // through a dangling pointer.
  std::vector<RoomListener*> listeners;
  std::string name = "me";

  void deliver(uint8_t code, const EventContent& c, int actor) {
    // Loops over a copy, so a listener may add or remove listeners inside its callback without
    // invalidating the iteration; the change counts from the next delivery.
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onEvent(code, c, actor);
  }
  void memberLeaves(const std::string& who) {
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].name == who) {
        // Copied before the erase because the listeners are told afterwards, when memberCount() is
        // already one lower. A name that is not in `all` changes nothing and calls nobody.
        RoomMember m = all[i];
        all.erase(all.begin() + static_cast<long>(i));
        for (auto* l : std::vector<RoomListener*>(listeners)) l->onMemberLeft(m);
        return;
      }
  }
  // The connection ends: out of the room, as the service reports it.
  void dropConnection(DisconnectCause cause = DisconnectCause::ConnectionLost) {
    // Set before the listeners run, so one that asks inRoom() in its callback already gets false.
    left = true;
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onDisconnected(cause);
  }
  int count(uint8_t code) const {
    int n = 0;
    for (auto& r : raised) n += r.code == code;
    return n;
  }

  void addListener(RoomListener& l) override { listeners.push_back(&l); }
  void removeListener(RoomListener& l) override { std::erase(listeners, &l); }
  void connect(const std::string&, const std::string&, const AuthValues&) override {}
  void reconnect() override {}
  void disconnect() override {}
  bool isConnectedAndReady() const override { return true; }
  void setMemberName(const std::string& n) override { name = n; }
  const std::string& memberName() const override { return name; }
  void joinLobby() override {}
  bool inLobby() const override { return false; }
  const std::vector<RoomInfo>& roomList() const override { return rooms_; }
  void joinRandomRoom(const RoomProperties&) override {}
  void joinOrCreateRoom(const RoomProperties&, const RoomOptions&) override {}
  void createRoom(const std::string&, const RoomOptions&) override {}
  void joinRoom(const std::string&) override {}
  void leaveRoom() override { left = true; }
  void rejoinRoom(const std::string&, int) override {}
  bool inRoom() const override { return !left; }
  const std::string& roomName() const override { return name; }
  const RoomProperties& roomProperties() const override { return props_; }
  void setRoomProperties(const RoomProperties& changes) override {
    // Merges: a key given again is overwritten, and keys absent from `changes` keep their values.
    for (const auto& [k, v] : changes) props_[k] = v;
  }
  int memberCount() const override { return static_cast<int>(all.size()); }
  int maxMembers() const override { return 4; }
  std::vector<RoomMember> members() const override { return all; }
  std::vector<RoomMember> otherMembers() const override {
    std::vector<RoomMember> out;
    for (auto& m : all)
      if (m.actorNumber != 1) out.push_back(m);
    return out;
  }
  int ownActor() const override { return 1; }
  bool isHost() const override { return true; }
  int hostActor() const override { return 1; }
  bool isOpen() const override { return false; }
  void setOpen(bool) override {}
  bool isVisible() const override { return false; }
  void setVisible(bool) override {}
  void raiseEvent(uint8_t code, const EventContent& content) override {
    // Recorded only, not echoed to the listeners.
    raised.push_back({code, content});
  }
  void sendOutgoingNow() override {}
  void setBackgroundTimeout(double s) override { timeout_ = s; }
  double backgroundTimeout() const override { return timeout_; }
  void setApplicationPaused(bool) override {}
  // Set by leaveRoom and dropConnection and not cleared by reconnect or rejoinRoom, which are
  // empty here.
  bool left = false;

 private:
  std::vector<RoomInfo> rooms_;
  RoomProperties props_;
  double timeout_ = 0;
};

}  // namespace zx::testing
