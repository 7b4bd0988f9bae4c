// The connection-lost dialog at start: shown at once when the network cannot be reached.
#include <gtest/gtest.h>

#include "platform/network.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

// Answers the reachability question with a fixed value and counts how often it was asked.
class FixedReachability : public NetworkReachability {
 public:
  explicit FixedReachability(Device& device, bool reachable)
      : device_(device), reachable_(reachable) {}
  void check(std::function<void(bool)> done) override {
    ++checks;
    // The answer is posted instead of given inside check(), so the caller gets it later. The value
    // is copied into the closure, which then does not depend on this object.
    device_.post([done, r = reachable_] { done(r); });
  }
  int checks = 0;

 private:
  Device& device_;
  bool reachable_;
};

class ConnectionLossAtStart : public OnlineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConnectionLossAtStart, TheDialogShowsAtOnceOnlyWhenTheServerCannotBeReached) {
  const bool reachable = GetParam();
  auto network = std::make_shared<FixedReachability>(device, reachable);
  // The fake must be in place before open(), since the check runs at start. The two frames
  // afterwards let the posted answer arrive.
  device.provide<NetworkReachability>(network);
  open();
  frames(2);
  EXPECT_EQ(network->checks, 1);
  EXPECT_EQ(connectionLostShown(), !reachable);
}

INSTANTIATE_TEST_SUITE_P(Reachable, ConnectionLossAtStart, ::testing::Bool());

}  // namespace
}  // namespace zx::testing
