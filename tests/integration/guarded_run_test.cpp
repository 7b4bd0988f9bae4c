// A handler that throws ends its own work only: the network thread goes on with the rest.
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <boost/asio/post.hpp>

#include "server/net/guarded_run.h"

namespace zx::server::net {
namespace {

TEST(GuardedRun, AThrowingHandlerIsCountedAndTheThreadServesTheRest) {
  boost::asio::io_context ioc;
  std::atomic<std::uint64_t> faults{0};
  auto session = std::make_shared<int>(0);
  std::weak_ptr<int> watched = session;
  int served = 0;
  boost::asio::post(ioc, [held = std::move(session)] { throw std::length_error("too large"); });
  boost::asio::post(ioc, [] { throw 7; });
  boost::asio::post(ioc, [&] { ++served; });
  runGuarded(ioc, "test", faults);  // returns once the queue is empty
  EXPECT_EQ(faults, 2u);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(watched.expired()) << "what the throwing handler held is released";
}

}  // namespace
}  // namespace zx::server::net
