#pragma once
// Runs a network thread's io_context so that an exception thrown by one connection's handler
// ends that connection, not the process: the handler and the session it held are gone, the
// exception is logged, and the thread goes on serving everyone else.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstdint>

namespace zx::server::net {

// Until the io_context stops; `faults` counts the exceptions caught.
void runGuarded(boost::asio::io_context& ioc, const char* thread,
                std::atomic<std::uint64_t>& faults);

}  // namespace zx::server::net
