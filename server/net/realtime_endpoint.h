#pragma once
// What a WebSocket session needs of the room service or the chat hub: the same open /
// receive / disconnect contract (server/core/connection.h) plus the service's own Error
// frame, so the net layer can say why it drops a peer in that service's language.
// The core is single-threaded: each adapter serialises every call into its service with its
// own lock (the room service and the chat hub share nothing mutable), so sessions on any
// network thread may call in. Outbox callbacks then run under that lock.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "protocol/wire.h"
#include "server/core/chat_hub.h"
#include "server/core/room_service.h"

namespace zx::server::net {

enum class NetFault { RateLimited, ProtocolError, ServerShutdown, InvalidRequest };

class RealtimeEndpoint {
 public:
  virtual ~RealtimeEndpoint() = default;
  virtual const char* name() const = 0;
  virtual ConnectionId open(Outbox& out) = 0;
  virtual void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) = 0;
  virtual void disconnect(ConnectionId id) = 0;
  virtual void closeAll(const std::string& reason) = 0;
  virtual bool isAuthenticated(ConnectionId id) = 0;
  virtual protocol::SharedFrame errorFrame(NetFault fault, const std::string& message, bool closing) const = 0;
};

class RoomEndpoint final : public RealtimeEndpoint {
 public:
  explicit RoomEndpoint(RoomService& rooms) : rooms_(rooms) {}
  const char* name() const override { return "room"; }
  ConnectionId open(Outbox& out) override {
    std::lock_guard lock(mutex_);
    return rooms_.open(out);
  }
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    rooms_.receiveBytes(id, bytes);
  }
  void disconnect(ConnectionId id) override {
    std::lock_guard lock(mutex_);
    rooms_.disconnect(id);
  }
  void closeAll(const std::string& reason) override {
    std::lock_guard lock(mutex_);
    rooms_.closeAll(reason);
  }
  bool isAuthenticated(ConnectionId id) override {
    std::lock_guard lock(mutex_);
    return rooms_.isAuthenticated(id);
  }
  RoomStats stats() {
    std::lock_guard lock(mutex_);
    return rooms_.stats();
  }
  void flushLobby() {
    std::lock_guard lock(mutex_);
    rooms_.flushLobby();
  }
  protocol::SharedFrame errorFrame(NetFault fault, const std::string& message, bool closing) const override;

 private:
  RoomService& rooms_;
  std::mutex mutex_;
};

class ChatEndpoint final : public RealtimeEndpoint {
 public:
  explicit ChatEndpoint(ChatHub& chat) : chat_(chat) {}
  const char* name() const override { return "chat"; }
  ConnectionId open(Outbox& out) override {
    std::lock_guard lock(mutex_);
    return chat_.open(out);
  }
  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    chat_.receiveBytes(id, bytes);
  }
  void disconnect(ConnectionId id) override {
    std::lock_guard lock(mutex_);
    chat_.disconnect(id);
  }
  void closeAll(const std::string& reason) override {
    std::lock_guard lock(mutex_);
    chat_.closeAll(reason);
  }
  bool isAuthenticated(ConnectionId id) override {
    std::lock_guard lock(mutex_);
    return chat_.isAuthenticated(id);
  }
  ChatStats stats() {
    std::lock_guard lock(mutex_);
    return chat_.stats();
  }
  protocol::SharedFrame errorFrame(NetFault fault, const std::string& message, bool closing) const override;

 private:
  ChatHub& chat_;
  std::mutex mutex_;
};

}  // namespace zx::server::net
