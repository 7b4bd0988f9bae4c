// The in-memory network itself: seeded, so a simulated match replays exactly.
#include <gtest/gtest.h>

#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

// Frame numbers at which phone b receives each of a's events.
std::vector<uint64_t> arrivalFrames(uint64_t seed) {
  LocalNetworkConfig config;
  config.minLatencyMs = 5;
  config.maxLatencyMs = 120;
  config.seed = seed;
  Rig rig(config);
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  rig.connectRoom(a);
  rig.connectRoom(b);
  rig.meet(a, {&b});
  struct Arrivals : RoomListener {
    Device* device = nullptr;
    std::vector<uint64_t> frames;
    void onEvent(uint8_t, const EventContent&, int) override {
      frames.push_back(device->time().frameCount());
    }
  } arrivals;
  arrivals.device = b.device;
  b.room().addListener(arrivals);
  for (int i = 0; i < 40; ++i) {
    a.room().raiseEvent(50, int32_t(i));
    rig.runtime.step();
  }
  EXPECT_TRUE(rig.runUntil([&] { return arrivals.frames.size() == 40; }));
  b.room().removeListener(arrivals);
  return arrivals.frames;
}

TEST(LocalNetwork, TheSameSeedGivesTheSameTimings) {
  auto first = arrivalFrames(7);
  EXPECT_EQ(arrivalFrames(7), first);
  EXPECT_NE(arrivalFrames(8), first);
}

// Matches seat players by id, so a seed must also replay the ids the server hands out.
std::vector<std::string> newPlayerIds(uint64_t seed) {
  LocalNetworkConfig config;
  config.seed = seed;
  Rig rig(config);
  std::vector<std::string> ids;
  for (const char* name : {"a", "b", "c"}) {
    Phone& p = rig.add(name);
    rig.login(p);
    ids.push_back(p.playerId);
  }
  return ids;
}

TEST(LocalNetwork, TheSameSeedGivesTheSamePlayerIds) {
  auto first = newPlayerIds(7);
  EXPECT_EQ(first[0].size(), 16u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(newPlayerIds(7), first);
  EXPECT_NE(newPlayerIds(8), first);
}

TEST(LocalNetwork, LatencyStaysWithinItsBounds) {
  LocalNetworkConfig config;
  config.minLatencyMs = 100;
  config.maxLatencyMs = 100;
  Rig rig(config);
  Phone& a = rig.add("a");
  rig.login(a);
  // A backend request and its answer take one latency each way.
  const double start = rig.runtime.now();
  double answeredAt = -1;
  a.backend().getUserData("", [&](const UserData&) { answeredAt = rig.runtime.now(); }, {});
  ASSERT_TRUE(rig.runUntil([&] { return answeredAt >= 0; }));
  EXPECT_NEAR(answeredAt - start, 0.2, 1.5 / 60);
}

}  // namespace
}  // namespace zx::services::testing
