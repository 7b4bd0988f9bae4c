// Every acknowledged user-data update survives the server being killed mid-burst.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

TEST(Durability, AcknowledgedUpdatesSurviveSigkillDuringABurst) {
  constexpr int kWriters = 4;
  constexpr int kKillAfter = 200;
  ServerProcess server;
  // A burst far beyond any player's: the per-address request limit is off for it.
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0"})) << server.log();
  auto player = loginPlayer(server.port(), "durable");
  ASSERT_TRUE(player);

  std::mutex mutex;
  std::condition_variable enough;
  std::vector<std::string> acknowledged;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      HttpClient http(server.port());
      for (int i = 0;; ++i) {
        // Keys such as "w2-17" are unique across writers and rounds, so a later write cannot hide
        // a lost one.
        const std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
        auto r = http.post("/v1/user-data/update", {{"data", {{key, "v" + std::to_string(i)}}}},
                           player->ticket);
        // This is the writer's only way out of the loop. A request cut off by the kill is never
        // recorded, whether or not the server had stored it.
        if (r.status != 200) return;  // the server is gone
        std::lock_guard lock(mutex);
        acknowledged.push_back(key);
        if (acknowledged.size() >= kKillAfter) enough.notify_all();
      }
    });
  {
    std::unique_lock lock(mutex);
    // The predicate is tested under the lock before waiting, so a notification sent earlier is not
    // missed.
    ASSERT_TRUE(enough.wait_for(lock, std::chrono::seconds(30),
                                [&] { return acknowledged.size() >= kKillAfter; }));
  }
  server.kill(SIGKILL);
  // Once the writers have ended, `acknowledged` can be read without the lock.
  for (auto& t : writers) t.join();
  ASSERT_NE(server.wait(std::chrono::seconds(5)), -1);

  // The same ServerProcess is started again, and the update keys and the player's id must both
  // have outlived the first process.
  ASSERT_TRUE(server.start()) << server.log();
  auto again = loginPlayer(server.port(), "durable");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->playerId, player->playerId);
  HttpClient http(server.port());
  auto data = http.post("/v1/user-data/get", nlohmann::json::object(), again->ticket);
  ASSERT_EQ(data.status, 200) << data.raw;
  const auto& stored = data.body["data"];
  std::size_t missing = 0;
  // Only acknowledged keys are looked up; extra stored keys are fine, since an update may be saved
  // without its answer arriving.
  for (const auto& key : acknowledged)
    if (!stored.contains(key)) ++missing;
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
}

}  // namespace
}  // namespace zx::itest
