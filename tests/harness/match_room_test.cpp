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
  EXPECT_EQ(r.placesDisagree, 0) << "every phone shows the same final places";
  EXPECT_GT(r.turns, 10);
  EXPECT_GT(r.events, 10);
  if (c.leaveRate >= 1) {
    EXPECT_GE(r.leavers, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, MultiDevice,
    ::testing::Values(
        RoomCase{2, 2, MyGameMode::Classic, 0, 1}, RoomCase{2, 2, MyGameMode::Master, 0, 2},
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

// A phone that stops while loading the match never sends its ReadyToPlay; once the room
// reports it gone the others start without it.
TEST(MultiDevice, APhoneLostWhileLoadingDoesNotHoldTheOthers) {
  for (int players : {3, 4}) {
    MatchRoomConfig config;
    config.players = players;
    config.humans = players;
    config.lostWhileLoading = 2;
    config.mode = MyGameMode::Quick;  // short matches: the start is what matters here
    config.seed = 20 + static_cast<uint64_t>(players);
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.started) << r.failure;
    EXPECT_TRUE(r.finished) << players << " players: " << r.failure;
    EXPECT_EQ(r.desyncs, 0) << players << " players";
    EXPECT_GT(r.turns, 10) << players << " players";
  }
}

// A phone leaving right after its screen loaded: some phones have its ReadyToPlay and have
// started, others are still waiting; all must keep the same turns.
TEST(MultiDevice, APhoneLeavingAtTheStartKeepsTheBoardsEqual) {
  for (uint64_t seed = 34; seed < 40; ++seed) {  // most of these leave between the two kinds
    MatchRoomConfig config;
    config.players = 4;
    config.humans = 4;
    config.secondLeavesAfter = 0.02 * static_cast<double>(seed - 30);
    config.mode = MyGameMode::Quick;
    config.seed = seed;
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.started) << r.failure;
    EXPECT_TRUE(r.finished) << "seed " << seed << ": " << r.failure;
    EXPECT_EQ(r.desyncs, 0) << "seed " << seed;
    EXPECT_EQ(r.leavers, 1) << "seed " << seed;
  }
}

// A leaver's departure that the referee takes at once, when a finish leaves one player to
// play, while the devices wait for the leaver's turn: the finisher's turn end and the last
// player's moves still reach the others, and every phone gets to the results. These seeds ended
// that way (two phones waiting on each other's turn) before the moves after the end were passed.
TEST(MultiDevice, ADepartureTheRefereeTakesAtAFinishDoesNotHoldTheLastPlayers) {
  for (uint64_t seed : {7000233ull, 7000719ull}) {
    MatchRoomConfig config;
    config.players = 4;
    config.humans = 4;
    config.mode = MyGameMode::Quick;
    config.leaveRate = 0.3;
    config.seed = seed;
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.started) << r.failure;
    EXPECT_TRUE(r.finished) << "seed " << seed << ": " << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_EQ(r.placesDisagree, 0);
    EXPECT_GE(r.leavers, 1);
    EXPECT_EQ(r.ledgerMismatches, 0);
  }
}

// Every phone's connection drops once mid-match: each comes back into its held seat, takes the
// referee's account over and plays on; every board, the referee's included, agrees after every
// turn, the revealed seed checks out on every phone, and the ledger pays the referee's places.
TEST(MultiDevice, PhonesThatDropComeBackAndEveryBoardAgrees) {
  const RoomCase cases[] = {{2, 2, MyGameMode::Classic, 0, 31},
                            {4, 4, MyGameMode::Master, 0, 32},
                            {4, 2, MyGameMode::Quick, 0.5, 33},
                            {3, 3, MyGameMode::Classic, 0, 34}};
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " seats, " + std::to_string(c.humans) + " phones");
    MatchRoomConfig config;
    config.players = c.players;
    config.humans = c.humans;
    config.mode = c.mode;
    config.leaveRate = c.leaveRate;
    config.dropRate = 1;
    config.seed = c.seed;
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.started) << r.failure;
    EXPECT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_EQ(r.refereeDesyncs, 0);
    EXPECT_EQ(r.placesDisagree, 0);
    EXPECT_GE(r.drops, 1);
    EXPECT_EQ(r.rejoins + r.leavers, c.humans) << "every phone still in came back";
    EXPECT_EQ(r.seedsRefuted, 0);
    EXPECT_EQ(r.ledgerMismatches, 0);
    EXPECT_EQ(r.toldMatchLost, 0);
  }
}

// A phone whose player has finished and watches the others play on drops: it comes back to
// its seat and sees the match out to its results, as it would have without the drop.
TEST(MultiDevice, APhoneThatFinishedAndDropsWatchesTheMatchOut) {
  for (uint64_t seed : {21000100u, 21000248u, 21000258u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MatchRoomConfig config;
    config.players = 4;
    config.humans = 4;
    config.mode = MyGameMode::Quick;
    config.dropRate = 1;
    config.seed = seed;
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_EQ(r.refereeDesyncs, 0);
    EXPECT_EQ(r.rejoins, r.drops);
    EXPECT_EQ(r.toldMatchLost, 0);
    EXPECT_EQ(r.ledgerMismatches, 0);
  }
}

// On a network of long and uneven delays the notice of the held seat can reach a phone seconds
// after its new connection was accepted: the phone still takes its seat back, and is never told
// that its match was lost.
TEST(MultiDevice, APhoneWhoseSeatNoticeIsSlowStillComesBack) {
  for (uint64_t seed : {3000012u, 3000013u, 3000015u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MatchRoomConfig config;
    config.players = 2;
    config.humans = 2;
    config.dropRate = 1;
    config.minLatencyMs = 100;
    config.maxLatencyMs = 3000;
    config.seed = seed;
    MatchRoomResult r = playMatchRoom(config);
    ASSERT_TRUE(r.finished) << r.failure;
    EXPECT_EQ(r.desyncs, 0) << r.firstDesync;
    EXPECT_EQ(r.drops, 2);
    EXPECT_EQ(r.rejoins, 2);
    EXPECT_EQ(r.toldMatchLost, 0);
    EXPECT_EQ(r.ledgerMismatches, 0);
  }
}
