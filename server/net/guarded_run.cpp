/*
 * Keeps one thread inside io_context::run(), going back in after an exception leaves a handler,
 * until run() returns normally.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/guarded_run.h"

#include <exception>

#include <spdlog/spdlog.h>

namespace zx::server::net {

void runGuarded(boost::asio::io_context& ioc, const char* thread,
                std::atomic<std::uint64_t>& faults) {
  // After an exception run() may be called again without restart(), and the handlers still queued
  // are kept.
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& e) {
      ++faults;
      spdlog::error("event=handler_fault thread={} error=\"{}\" action=connection_closed", thread,
                    e.what());
    } catch (...) {
      ++faults;
      spdlog::error("event=handler_fault thread={} error=unknown action=connection_closed", thread);
    }
  }
}

}  // namespace zx::server::net
