#pragma once
// State shared by the listener and the sessions, all on the network thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <boost/asio/io_context.hpp>

#include "server/net/backend_worker.h"
#include "server/net/connection_limiter.h"
#include "server/net/realtime_endpoint.h"
#include "server/net/settings.h"

namespace zx::server::net {

struct NetStats {
  std::size_t httpConnections = 0;
  std::size_t roomConnections = 0;
  std::size_t chatConnections = 0;
  std::uint64_t rejectedPerIp = 0;
  std::uint64_t droppedMessages = 0;  // over the rate limit
  std::uint64_t floodsClosed = 0;
  std::uint64_t slowReadersClosed = 0;
  std::uint64_t idleClosed = 0;
  std::uint64_t oversizeClosed = 0;
};

// A session the server can end at shutdown.
class Closable {
 public:
  virtual ~Closable() = default;
  virtual void shutdownNow() = 0;
};

struct NetContext {
  NetContext(const NetSettings& s, boost::asio::io_context& io, RoomService& rooms, ChatHub& chat,
             BackendWorker& worker)
      : settings(s), ioc(io), limiter(s.maxConnPerIp), roomEndpoint(rooms), chatEndpoint(chat), backend(worker) {}

  const NetSettings& settings;
  boost::asio::io_context& ioc;
  ConnectionLimiter limiter;
  NetStats stats;
  RoomEndpoint roomEndpoint;
  ChatEndpoint chatEndpoint;
  BackendWorker& backend;
  bool stopping = false;
  std::function<std::string()> healthJson;

  // Live sessions by a private number, for shutdown.
  std::uint64_t track(std::weak_ptr<Closable> session) {
    live_.emplace(nextLive_, std::move(session));
    return nextLive_++;
  }
  void untrack(std::uint64_t key) { live_.erase(key); }
  std::size_t liveSessions() const { return live_.size(); }
  void shutdownAll() {
    auto copy = live_;
    for (auto& [key, weak] : copy)
      if (auto s = weak.lock()) s->shutdownNow();
  }

 private:
  std::unordered_map<std::uint64_t, std::weak_ptr<Closable>> live_;
  std::uint64_t nextLive_ = 1;
};

}  // namespace zx::server::net
