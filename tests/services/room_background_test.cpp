// The room connection's background time-out, on the device clock.
#include <gtest/gtest.h>

#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

// Both times are on the same clock scale, and which is larger decides the outcome: {300, 301} is
// dropped, {300, 1.0} is not.
struct BackgroundCase {
  double timeout;
  double away;
  bool dropped;
};

class BackgroundTimeout : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundTimeout, DropsTheConnectionOnlyPastTheTimeoutInForce) {
  const auto tc = GetParam();
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectRoom(*p);
  rig.meet(a, {&b});

  b.room().setBackgroundTimeout(tc.timeout);
  // Read before the pause, so that disconnectedAt minus this value covers the whole time away.
  const double pausedAt = b.device->time().realtime();
  b.call([&] { b.room().setApplicationPaused(true); });
  rig.runtime.advance(tc.away);
  b.call([&] { b.room().setApplicationPaused(false); });
  // Leaves time for a late drop to show. In {0.2, 0.1} the clock reaches 0.6 after the pause, well
  // past the time-out, yet the return at 0.1 must have ended the count.
  rig.runtime.advance(0.5);

  if (tc.dropped) {
    ASSERT_EQ(b.roomLog.disconnects,
              std::vector<DisconnectCause>{DisconnectCause::BackgroundTimeout});
    // Dropped while still away, within a frame or two of the time-out.
    EXPECT_GT(b.roomLog.disconnectedAt - pausedAt, tc.timeout);
    // For {0.2, 1.0} the drop has to fall between 0.2 and 0.25, so a client that looked at the
    // clock only on its return at 1.0 would fail here.
    EXPECT_LT(b.roomLog.disconnectedAt - pausedAt, tc.timeout + 0.05);
    EXPECT_FALSE(b.room().inRoom());
    EXPECT_TRUE(a.roomLog.saw("memberLeft:" + b.playerId));
  } else {
    EXPECT_TRUE(b.roomLog.disconnects.empty());
    EXPECT_TRUE(b.room().inRoom());
    // Local state alone could still look connected, so an event has to get through to the other
    // phone.
    b.room().raiseEvent(174, {});
    ASSERT_TRUE(rig.runUntil([&] { return a.roomLog.events.size() == 1; }));
  }
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTimeout,
                         ::testing::Values(BackgroundCase{0.2, 1.0,
                                                          true},  // searching a public table
                                           BackgroundCase{300, 1.0, false},  // anywhere else
                                           BackgroundCase{300, 301, true},
                                           BackgroundCase{0.2, 0.1, false}));  // back in time

TEST(BackgroundTimeout, ShorteningItWhileAwayTakesEffect) {
  Rig rig;
  Phone& a = rig.add("a");
  rig.connectRoom(a);
  a.room().setBackgroundTimeout(300);
  a.room().setApplicationPaused(true);
  rig.runtime.advance(1);
  EXPECT_TRUE(a.room().isConnectedAndReady());
  // The count runs from the pause, not from this change: 1 has already passed, so the next 0.1
  // brings the drop, although 0.1 alone is short of 0.2.
  a.room().setBackgroundTimeout(0.2);
  rig.runtime.advance(0.1);
  EXPECT_EQ(a.roomLog.disconnects,
            std::vector<DisconnectCause>{DisconnectCause::BackgroundTimeout});
}

TEST(BackgroundTimeout, ReconnectingAfterADropWorks) {
  Rig rig;
  Phone& a = rig.add("a");
  rig.connectRoom(a);
  a.room().setBackgroundTimeout(0.2);
  a.room().setApplicationPaused(true);
  rig.runtime.advance(0.5);
  a.room().setApplicationPaused(false);
  ASSERT_FALSE(a.room().isConnectedAndReady());
  a.room().setBackgroundTimeout(300);
  a.room().connect(kAppId, "1.4", rig.auth(a));
  ASSERT_TRUE(rig.runUntil([&] { return a.room().isConnectedAndReady(); }));
  rig.runtime.advance(1);
  // The single entry is the drop from before; the new connection must not inherit the old pause.
  EXPECT_EQ(a.roomLog.disconnects.size(), 1u);
}

}  // namespace
}  // namespace zx::services::testing
