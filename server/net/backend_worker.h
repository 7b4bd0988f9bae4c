#pragma once
// The backend runs on threads of its own: password hashing and store commits take milliseconds
// and must not hold up room and chat traffic. BackendService shares nothing mutable with the
// room service and chat hub (only the const token signer), so it may run beside them.
//
// The main thread serves every route and job that touches the service's own state (logins,
// coins, friends, recovery codes), one at a time, as the service expects. A store that takes
// several callers at once (PostgreSQL, a connection each) also gets store lanes: threads that
// serve only the store-only routes (backend_router.h), so that many commits are in flight
// together. One ticket's requests always take the same lane, in the order they came.
//
// Settlements (a match's stake, prizes and record) must not be lost while the store is away:
// each is retried after a pause until the store takes it, and the ones behind it wait, so they
// are booked in the order the referees saw them. Bookings carry their match as reference, so
// a retry of one that did commit is refused by the store rather than booked twice.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/core/backend_router.h"
#include "server/core/backend_service.h"

namespace zx::server::net {

struct BackendLanes {
  std::size_t storeLanes = 0;  // threads beside the main one for the store-only routes
  std::chrono::milliseconds settleRetry{1000};
};

class BackendWorker {
 public:
  explicit BackendWorker(BackendService& backend, BackendLanes lanes = {});
  ~BackendWorker();
  BackendWorker(const BackendWorker&) = delete;
  BackendWorker& operator=(const BackendWorker&) = delete;

  // Routes one request on a backend thread; `done` runs there too (post back yourself).
  void submit(std::string path, std::string authorization, std::string body,
              std::function<void(HttpReply)> done);
  // Runs `job` on the main thread, after the requests already queued there.
  void run(std::function<void(BackendService&)> job);
  // Runs `job` on the main thread after the settlements before it; `job` returns false when the
  // store failed, and is then run again after a pause.
  using Settlement = std::function<bool(BackendService&)>;
  void settle(Settlement job);
  std::size_t pending() const { return pending_.load(std::memory_order_relaxed); }
  // Bytes the waiting requests hold (path, header and body).
  std::size_t pendingBytes() const { return pendingBytes_.load(std::memory_order_relaxed); }
  // Settlements the store has not taken yet.
  std::size_t unsettled() const { return unsettled_.load(std::memory_order_relaxed); }
  std::size_t threads() const { return lanes_.size(); }
  // Lets queued requests finish, tries the waiting settlements once more, then joins the
  // threads.
  void stop();

 private:
  struct Lane {
    boost::asio::io_context ioc{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        ioc.get_executor()};
    std::thread thread;
  };
  Lane& laneFor(std::string_view path, std::string_view authorization);
  // On the main thread.
  void settleQueued();
  bool settleOne(Settlement& job);

  BackendService& backend_;
  const std::chrono::milliseconds settleRetry_;
  std::vector<std::unique_ptr<Lane>> lanes_;  // [0] is the main thread
  std::atomic<std::size_t> pending_{0};
  std::atomic<std::size_t> pendingBytes_{0};
  std::atomic<std::size_t> unsettled_{0};
  // The main thread's only.
  std::deque<Settlement> settlements_;
  std::unique_ptr<boost::asio::steady_timer> settleTimer_;
  bool settleWaiting_ = false;
  bool stopping_ = false;
};

}  // namespace zx::server::net
