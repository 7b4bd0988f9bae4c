#pragma once
// The one background network thread of the process, shared by every WebSocket and HTTP client
// on every device. Started by the first user, stopped when the last one lets go.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <thread>
#include <utility>  // before asio: Boost 1.74 with g++ 12 needs std::exchange declared

namespace zx::services {

class IoThread {
 public:
  // The running thread, shared; a new one when none is alive.
  static std::shared_ptr<IoThread> shared();

  IoThread();
  ~IoThread();  // stops the loop and joins the thread
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  boost::asio::io_context& context() { return context_; }
  bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace zx::services
