#pragma once
// The backend runs on its own thread: password hashing and SQLite commits take milliseconds
// and must not hold up room and chat traffic. BackendService is single-threaded and shares
// nothing mutable with the room service and chat hub (only the const token signer), so it
// may run beside them on another thread.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "server/core/backend_router.h"
#include "server/core/backend_service.h"

namespace zx::server::net {

class BackendWorker {
 public:
  explicit BackendWorker(BackendService& backend);
  ~BackendWorker();
  BackendWorker(const BackendWorker&) = delete;
  BackendWorker& operator=(const BackendWorker&) = delete;

  // Routes one request on the worker thread; `done` runs there too (post back yourself).
  void submit(std::string path, std::string authorization, std::string body,
              std::function<void(HttpReply)> done);
  // Runs `job` on the worker thread, after the requests already queued.
  void run(std::function<void(BackendService&)> job);
  std::size_t pending() const { return pending_.load(std::memory_order_relaxed); }
  // Bytes the waiting requests hold (path, header and body).
  std::size_t pendingBytes() const { return pendingBytes_.load(std::memory_order_relaxed); }
  // Lets queued requests finish, then joins the thread.
  void stop();

 private:
  BackendService& backend_;
  boost::asio::io_context ioc_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::atomic<std::size_t> pending_{0};
  std::atomic<std::size_t> pendingBytes_{0};
  std::thread thread_;
};

}  // namespace zx::server::net
