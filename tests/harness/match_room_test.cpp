// Phones on the in-memory network play whole matches; every board agrees after every turn.
#include <gtest/gtest.h>

#include "match_room.h"

using namespace zx;
using namespace zx::sim;

struct RoomCase {
  int players, humans;
  MyGameMode mode;
  double leaveRate;
  uint64_t seed;
};
class MultiDevice : public ::testing::TestWithParam<RoomCase> {};

TEST_P(MultiDevice, NoDesyncUnderJitter) {
  const RoomCase& c = GetParam();
  MatchRoomConfig config;
  config.players = c.players;
  config.humans = c.humans;
  config.mode = c.mode;
  config.minLatencyMs = 20;
  config.maxLatencyMs = 150;
  config.leaveRate = c.leaveRate;
  config.seed = c.seed;
  MatchRoomResult r = playMatchRoom(config);
  ASSERT_TRUE(r.started) << r.failure;
  EXPECT_TRUE(r.finished) << r.failure;
  EXPECT_EQ(r.desyncs, 0);
  EXPECT_GT(r.turns, 10);
  EXPECT_GT(r.events, 10);
  if (c.leaveRate >= 1) {
    EXPECT_GE(r.leavers, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, MultiDevice,
    ::testing::Values(RoomCase{2, 2, MyGameMode::Classic, 0, 1}, RoomCase{2, 2, MyGameMode::Master, 0, 2},
                      RoomCase{2, 2, MyGameMode::Quick, 0, 3}, RoomCase{4, 4, MyGameMode::Classic, 0, 4},
                      RoomCase{4, 2, MyGameMode::Master, 0, 5}, RoomCase{4, 3, MyGameMode::Quick, 0, 6},
                      RoomCase{4, 4, MyGameMode::Master, 0, 7}, RoomCase{4, 4, MyGameMode::Classic, 1, 8},
                      RoomCase{4, 2, MyGameMode::Quick, 1, 9}, RoomCase{2, 2, MyGameMode::Classic, 1, 10},
                      RoomCase{3, 3, MyGameMode::Classic, 0, 12}, RoomCase{3, 3, MyGameMode::Master, 0, 13},
                      RoomCase{3, 2, MyGameMode::Quick, 0, 14}, RoomCase{3, 3, MyGameMode::Classic, 1, 15}));

TEST(MultiDevice, ATamperedBoardIsReportedAsADesync) {
  MatchRoomConfig config;
  config.players = 4;
  config.humans = 2;
  config.seed = 11;
  config.tamperAtTurn = 5;
  MatchRoomResult r = playMatchRoom(config);
  ASSERT_TRUE(r.started) << r.failure;
  EXPECT_GT(r.desyncs, 0);
}
