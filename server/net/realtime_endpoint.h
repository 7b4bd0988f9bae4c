#pragma once
// What a WebSocket session needs of the room service or the chat hub: the same open /
// receive / disconnect contract (server/core/connection.h) plus the service's own Error
// frame, so the net layer can say why it drops a peer in that service's language.
// The core is single-threaded: each adapter serialises every call into its service through
// its own gate (server/core/core_gate.h; the room service and the chat hub share nothing
// mutable), so sessions on any network thread may call in. Outbox callbacks run inside the
// gate, on whichever thread is running the service at the time. A room's events are the
// exception: they take the room's own gate (RoomEndpoint::receiveBytes).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "server/core/chat_hub.h"
#include "server/core/room_service.h"
#include "server/core/core_gate.h"

namespace zx::server::net {

enum class NetFault { RateLimited, ProtocolError, ServerShutdown, InvalidRequest };

// Where one connection's received events go: straight to its room's lane (connection.h) while
// the service has handled everything this connection gave it, else through the service's gate
// like the rest. Owned by the session; the core sets the lane, the session's thread reads it.
class EventRoute {
 public:
  void setLane(std::shared_ptr<EventLane> lane) {
    std::lock_guard lock(mutex_);
    lane_ = std::move(lane);
  }
  std::shared_ptr<EventLane> lane() {
    std::lock_guard lock(mutex_);
    return lane_;
  }
  const std::shared_ptr<GateBacklog>& backlog() const { return backlog_; }

 private:
  std::mutex mutex_;
  std::shared_ptr<EventLane> lane_;
  const std::shared_ptr<GateBacklog> backlog_ = std::make_shared<GateBacklog>();
};

class RealtimeEndpoint {
 public:
  virtual ~RealtimeEndpoint() = default;
  virtual const char* name() const = 0;
  // `peer`: the client's address.
  virtual ConnectionId open(Outbox& out, const std::string& peer) = 0;
  // From the connection's owning thread, in the order received.
  virtual void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes,
                            EventRoute& route) = 0;
  // `owner` keeps the connection's Outbox alive until the service has forgotten it.
  virtual void disconnect(ConnectionId id, std::shared_ptr<const void> owner) = 0;
  virtual void closeAll(const std::string& reason) = 0;
  virtual bool isAuthenticated(ConnectionId id) = 0;
  virtual protocol::SharedFrame errorFrame(NetFault fault, const std::string& message,
                                           bool closing) const = 0;
};

// The adapter for one service; Core is RoomService or ChatHub.
template <class Core>
class ServiceEndpoint : public RealtimeEndpoint {
 public:
  explicit ServiceEndpoint(Core& core) : gate_(core) {}
  ConnectionId open(Outbox& out, const std::string& peer) override {
    return gate_.call([&](Core& c) {
      if constexpr (requires { c.open(out, peer); })
        return c.open(out, peer);
      else
        return c.open(out);
    });
  }
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes, EventRoute&) override {
    gate_.receiveBytes(id, bytes);
  }
  void disconnect(ConnectionId id, std::shared_ptr<const void> owner) override {
    gate_.disconnect(id, std::move(owner));
  }
  void closeAll(const std::string& reason) override {
    gate_.call([&](Core& c) { c.closeAll(reason); });
  }
  bool isAuthenticated(ConnectionId id) override {
    return gate_.call([&](Core& c) { return c.isAuthenticated(id); });
  }
  auto stats() {
    return gate_.call([](Core& c) { return c.stats(); });
  }

 protected:
  CoreGate<Core> gate_;
};

class RoomEndpoint final : public ServiceEndpoint<RoomService> {
 public:
  using ServiceEndpoint::ServiceEndpoint;
  const char* name() const override { return "room"; }
  // A room's events go to its lane, on this thread, without the service's gate; the rest (and
  // everything while the gate still holds some of this connection's bytes) goes through it.
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes,
                    EventRoute& route) override;
  void flushLobby() {
    gate_.call([](RoomService& r) { r.flushLobby(); });
  }
  void tick() {
    gate_.call([](RoomService& r) { r.tick(); });
  }
  protocol::SharedFrame errorFrame(NetFault fault, const std::string& message,
                                   bool closing) const override;
};

class ChatEndpoint final : public ServiceEndpoint<ChatHub> {
 public:
  using ServiceEndpoint::ServiceEndpoint;
  const char* name() const override { return "chat"; }
  void setFriends(const std::string& userId, std::vector<std::string> friends) {
    gate_.call([&](ChatHub& c) { c.setFriends(userId, std::move(friends)); });
  }
  // Runs fn(hub) in the hub's turn (the other nodes' news).
  void run(const std::function<void(ChatHub&)>& fn) {
    gate_.call([&](ChatHub& c) { fn(c); });
  }
  protocol::SharedFrame errorFrame(NetFault fault, const std::string& message,
                                   bool closing) const override;
};

}  // namespace zx::server::net
