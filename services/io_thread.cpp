#include "services/io_thread.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace zx::services {

std::shared_ptr<IoThread> IoThread::shared() {
  static std::mutex mutex;
  static std::weak_ptr<IoThread> current;
  std::lock_guard lock(mutex);
  auto io = current.lock();
  if (!io) {
    io = std::make_shared<IoThread>();
    current = io;
  }
  return io;
}

IoThread::IoThread() : work_(boost::asio::make_work_guard(context_)) {
  thread_ = std::thread([this] {
    // Handlers catch their own errors; this is the last line so the thread never dies silently.
    for (;;) {
      try {
        context_.run();
        return;
      } catch (const std::exception& e) {
        spdlog::error("network thread: unexpected exception: {}", e.what());
      }
    }
  });
}

IoThread::~IoThread() {
  work_.reset();
  context_.stop();
  if (onThisThread())
    thread_.detach();  // the last user let go from a handler; the loop ends by itself
  else
    thread_.join();
}

}  // namespace zx::services
