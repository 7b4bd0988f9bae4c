#pragma once
// State shared by the listener and the sessions across the network threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "server/core/dev_graph.h"
#include "server/net/address_rate_limiter.h"
#include "server/net/backend_worker.h"
#include "server/net/connection_limiter.h"
#include "server/net/flush_list.h"
#include "server/net/recovery_mail_budget.h"
#include "server/net/login_guard.h"
#include "server/net/queue_budget.h"
#include "server/net/realtime_endpoint.h"
#include "server/net/room_spread.h"
#include "server/net/settings.h"
#include "server/net/static_files.h"
#include "server/net/web_access.h"

namespace zx::server::net {

struct NetStats {
  std::atomic<std::size_t> httpConnections{0};
  std::atomic<std::size_t> roomConnections{0};
  std::atomic<std::size_t> chatConnections{0};
  std::atomic<std::uint64_t> rejectedPerIp{0};
  std::atomic<std::uint64_t> droppedMessages{0};  // over the rate limit
  std::atomic<std::uint64_t> floodsClosed{0};
  std::atomic<std::uint64_t> slowReadersClosed{0};
  std::atomic<std::uint64_t> budgetReadersClosed{0};  // dropped for the server-wide queue budget
  std::atomic<std::uint64_t> idleClosed{0};
  std::atomic<std::uint64_t> oversizeClosed{0};
  std::atomic<std::uint64_t> loginTimeoutsClosed{0};
  std::atomic<std::uint64_t> httpRateLimited{0};
  std::atomic<std::uint64_t> loginsThrottled{0};
  std::atomic<std::uint64_t> backendFull{0};
  std::atomic<std::uint64_t> handlerFaults{0};  // exceptions that ended a connection
  std::atomic<std::uint64_t> sessionMoves{0};   // to their room's network thread
};

// A session the server can end at shutdown; both may be called from any thread.
class Closable {
 public:
  virtual ~Closable() = default;
  // Queues the shutdown notice as the session's last frame, before the services close anyone.
  virtual void noticeShutdown() {}
  virtual void shutdownNow() = 0;
};

// One network thread: its io_context and the sessions waiting to write there.
struct NetThread {
  explicit NetThread(boost::asio::io_context& io) : ioc(io), flushes(io) {}
  boost::asio::io_context& ioc;
  FlushList flushes;
  // WebSocket sessions running here, and those here or on their way here (what a new room's
  // home is chosen by).
  std::atomic<std::size_t> sessions{0};
  std::atomic<std::size_t> homed{0};
  std::atomic<std::size_t> rooms{0};  // rooms with members whose home this is
};

struct NetContext {
  NetContext(const NetSettings& s, RoomService& rooms, ChatHub& chat, BackendWorker& worker)
      : settings(s),
        limiter(s.maxConnPerIp),
        httpLimiter(s.maxHttpPerSPerIp, s.httpBurstPerIp),
        logins(s.loginFailuresPerAccount, s.loginFailuresPerIp),
        recoveryMails(s.recoveryMailsPerIpPerDay, s.recoveryMailsPerEmailPerDay,
                      s.recoveryMailsPerDay),
        queueBudget(s.maxTotalQueuedBytes),
        origins(s.allowedOrigins),
        proxies(s.trustedProxies),
        roomEndpoint(rooms),
        chatEndpoint(chat),
        backend(worker) {}

  const NetSettings& settings;
  std::vector<std::unique_ptr<NetThread>> threads;
  ConnectionLimiter limiter;  // locks itself, as do the three below
  AddressRateLimiter httpLimiter;
  LoginGuard logins;
  RecoveryMailBudget recoveryMails;
  QueueBudget queueBudget;
  const OriginPolicy origins;
  const ProxyTrust proxies;
  NetStats stats;
  RoomSpread roomSpread;
  RoomEndpoint roomEndpoint;
  ChatEndpoint chatEndpoint;
  BackendWorker& backend;
  std::atomic<bool> stopping{false};
  std::function<std::string()> healthJson;
  std::unique_ptr<DevGraph> devGraph;     // only with the development social provider
  std::unique_ptr<StaticFiles> webFiles;  // only with a web root

  // Live sessions by a private number, for shutdown.
  std::uint64_t track(std::weak_ptr<Closable> session) {
    std::lock_guard lock(liveMutex_);
    live_.emplace(nextLive_, std::move(session));
    return nextLive_++;
  }
  void untrack(std::uint64_t key) {
    std::lock_guard lock(liveMutex_);
    live_.erase(key);
  }
  std::size_t liveSessions() {
    std::lock_guard lock(liveMutex_);
    return live_.size();
  }
  void noticeShutdownAll() {
    for (auto& s : liveList()) s->noticeShutdown();
  }
  void shutdownAll() {
    for (auto& s : liveList()) s->shutdownNow();
  }

 private:
  std::vector<std::shared_ptr<Closable>> liveList() {
    std::vector<std::shared_ptr<Closable>> sessions;
    std::lock_guard lock(liveMutex_);
    for (auto& [key, weak] : live_)
      if (auto s = weak.lock()) sessions.push_back(std::move(s));
    return sessions;
  }

  std::mutex liveMutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Closable>> live_;
  std::uint64_t nextLive_ = 1;
};

}  // namespace zx::server::net
