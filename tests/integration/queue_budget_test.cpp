// The server-wide queue budget: which readers go first, and that it holds over real sockets.
#include <gtest/gtest.h>

#include <thread>

#include "protocol/room_codec.h"
#include "server/net/memory_trim.h"
#include "server/net/queue_budget.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx {
namespace {

using server::net::QueueBudget;
using server::net::QueuedReader;
using namespace std::chrono_literals;

TEST(QueueBudget, TheLongestWaitingBacklogsGoFirstUntilEnoughIsFreed) {
  const auto t = QueuedReader::Clock::time_point{} + 100s;
  const std::vector<QueuedReader::Backlog> backlogs = {
      {4000, t + 3s},  // 0: large but fresh: a healthy reader in a burst
      {1000, t},       // 1: waiting longest
      {0, t - 50s},    // 2: nothing queued: never chosen
      {500, t + 1s},   // 3
      {2000, t + 1s},  // 4: as old as 3, larger
  };
  struct Case {
    std::uint64_t excess;
    std::vector<std::size_t> chosen;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {1, {1}},
      {1000, {1}},
      {1001, {1, 4}},
      {3500, {1, 4, 3}},
      {3501, {1, 4, 3, 0}},
      {100000, {1, 4, 3, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QueueBudget::chooseSlowest(backlogs, c.excess), c.chosen) << "excess " << c.excess;
}

TEST(TrimPolicy, TrimsOnceAWaveHasClearlyLeftThenWatchesTheNextPeak) {
  server::net::TrimPolicy policy;
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Step {
    std::uint64_t connections, queuedBytes;
    bool trim;
  };
  const std::vector<Step> steps = {
      {50, 0, false},                                    // small peaks never trim
      {10, 0, false},          {1000, 0, false},         // a wave arrives
      {600, 0, false},                                   // part of it left
      {500, 0, true},                                    // half the peak: trim
      {400, 0, false},                                   // measured from 500 now
      {250, 0, true},          {250, 64 * kMiB, false},  // a burst of queued bytes
      {250, 20 * kMiB, false}, {250, 16 * kMiB, true},   // a quarter of it
      {250, 5 * kMiB, false},                            // measured from 16 MiB now
  };
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(policy.sample(steps[i].connections, steps[i].queuedBytes), steps[i].trim)
        << "step " << i;
}

}  // namespace

namespace itest {
namespace {

namespace rm = protocol::room;

// Readers that never read, each far below its own cap, are dropped once all of them together
// pass the server's budget; a reader that keeps up gets every event.
TEST(QueueBudgetOverSockets, StuckReadersAreDroppedWhileAHealthyOneGetsEverything) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-total-queued-bytes", "1048576", "--max-queued-bytes",
                            "268435456", "--max-events-per-s", "0"}))
      << server.log();
  auto sender = connectRoom(server.port(), *loginPlayer(server.port(), "sender"));
  auto healthy = connectRoom(server.port(), *loginPlayer(server.port(), "healthy"));
  ASSERT_TRUE(sender && healthy);
  ASSERT_TRUE(sender->send(rm::Create{"budget", 5, {}, {}, true, true}));
  ASSERT_TRUE(sender->waitRoom<rm::Joined>());
  ASSERT_TRUE(healthy->send(rm::Join{"budget"}));
  ASSERT_TRUE(healthy->waitRoom<rm::Joined>());
  std::vector<std::unique_ptr<WsClient>> stuck;
  for (int i = 0; i < 3; ++i) {
    stuck.push_back(
        connectRoom(server.port(), *loginPlayer(server.port(), "stuck-" + std::to_string(i))));
    ASSERT_TRUE(stuck.back());
    ASSERT_TRUE(stuck.back()->send(rm::Join{"budget"}));
    ASSERT_TRUE(stuck.back()->waitRoom<rm::Joined>());
  }

  constexpr int kPerBatch = 50;
  std::vector<std::uint8_t> batch;
  for (int i = 0; i < kPerBatch; ++i)
    rm::appendFrame(batch, rm::ClientMessage{rm::RaiseEvent{2, std::string(1000, 'x')}});
  int left = 0;
  int batches = 0;
  // Up to 40 MB for each reader: each stuck one would hold its share until its own cap.
  for (; batches < 800 && left < 3; ++batches) {
    ASSERT_TRUE(sender->sendBytes(batch));
    for (int got = 0; got < kPerBatch;) {
      auto m = healthy->nextRoom();
      ASSERT_TRUE(m) << "the healthy reader stopped getting events after " << batches
                     << " batches\n"
                     << server.log();
      if (std::holds_alternative<rm::Event>(*m))
        ++got;
      else if (std::holds_alternative<rm::MemberLeft>(*m))
        ++left;
    }
  }
  while (left < 3 && healthy->waitRoom<rm::MemberLeft>(2s)) ++left;
  EXPECT_EQ(left, 3) << "stuck readers not dropped after " << batches << " batches";

  HttpClient http(server.port());
  const auto health = http.request("GET", "/health", "").body;
  EXPECT_EQ(health["limits"]["budget_readers_closed"], 3);
  EXPECT_EQ(health["limits"]["slow_readers_closed"], 0);
  EXPECT_EQ(health["queued_bytes"]["limit"], 1048576);
  EXPECT_LT(health["queued_bytes"]["total"].get<std::uint64_t>(), 1048576u);
  // The healthy reader is still in the room.
  ASSERT_TRUE(sender->send(rm::RaiseEvent{3, std::int32_t(9)}));
  auto last = healthy->waitRoom<rm::Event>();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->code, 3);
}

}  // namespace
}  // namespace itest
}  // namespace zx
