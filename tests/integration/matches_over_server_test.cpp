// Whole matches through the real server: phones on the WebSocket and HTTP clients, several
// rooms at once, humans, bots and leavers; every board agrees after every turn.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "match_room.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

// The cores this process may run on (fewer than the machine's under taskset or a container).
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct RoomKind {
  int humans;  // of four seats; bots take the rest
  double leaveRate;
  int rooms;
};

TEST(MatchesOverServer, FourSeatRoomsFinishWithoutDesyncs) {
  ServerProcess server;
  // Every phone shares the loopback address, and the devices' fast clock makes each phone
  // send far more per real second than a player does: the per-address and per-connection
  // limits are off.
  ASSERT_TRUE(server.start(
      {"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0", "--max-conn-per-ip", "0"}))
      << server.log();

  // Twenty rooms of four phones, and a few where bots fill seats.
  const std::vector<RoomKind> kinds = {{4, 0.2, 14}, {4, 0.6, 6}, {2, 0.1, 3}, {3, 0.6, 3}};
  std::vector<sim::MatchRoomConfig> configs;
  for (const RoomKind& kind : kinds)
    for (int r = 0; r < kind.rooms; ++r) {
      sim::MatchRoomConfig c;
      c.players = 4;
      c.humans = kind.humans;
      c.leaveRate = kind.leaveRate;
      c.mode = MyGameMode::Quick;  // the shortest matches: the network path is what is tested
      c.seed = 9000 + configs.size();
      c.serverUrl = "ws://127.0.0.1:" + std::to_string(server.port());
      // Slower than the simulator's default: a 2-core machine running the rest of the suite
      // (or a sanitizer build) can hold a frame back for tens of milliseconds, which must stay
      // far shorter than a turn's timer in virtual time.
      c.timeScale = 60;
      configs.push_back(c);
    }

  // Several rooms at once, but not more than the machine keeps up with: on two cores under a
  // sanitizer, 26 rooms' phones starve the server past the turns' timers at the fast clock.
  const int atOnce = std::min(static_cast<int>(configs.size()), 4 * usableCores());
  const auto results = sim::playMatchRooms(configs, atOnce);
  int leavers = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    SCOPED_TRACE("room " + std::to_string(i) + " with " + std::to_string(configs[i].humans) +
                 " phones");
    ASSERT_TRUE(r.started) << r.failure << "\n" << server.log();
    EXPECT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_GT(r.turns, 10);
    leavers += r.leavers;
  }
  EXPECT_GE(leavers, 1);
}

}  // namespace
}  // namespace zx::itest
