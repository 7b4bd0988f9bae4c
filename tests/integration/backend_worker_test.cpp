// The backend's threads: settlements wait for a store that refuses them without holding up
// the rest, in their order; store-only routes run beside a busy main thread.
#include "server/net/backend_worker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/backend_json.h"
#include "server/core/memory_store.h"

namespace zx::server::net {
namespace {

using namespace std::chrono_literals;

// Polls every millisecond and gives false once the limit has passed. The condition is tested
// before the clock, so one that already holds succeeds at once; it runs on the test's thread and
// must take whatever lock its data needs.
template <class Done>
bool waitUntil(Done done, std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class BackendWorkerTest : public ::testing::Test {
 protected:
  BackendWorkerTest() { fastHashingForTests(settings_); }
  AccountSettings settings_;
  InMemoryAccountStore store_;
  RecordingMailer mailer_;
  TokenSigner tokens_{std::string(32, 'k')};
  // Declared last, so it is built after the store, mailer, signer and settings passed to it and
  // destroyed before them.
  BackendService backend_{store_, nullptr, mailer_, tokens_, settings_, systemNow()};
};

TEST_F(BackendWorkerTest, ARefusedSettlementIsTriedAgainAndTheOnesBehindItWait) {
  // With no extra threads all jobs share the main one, and the 1 ms pause between tries lets
  // several refusals pass quickly.
  BackendWorker worker(backend_, {0, 1ms});
  std::mutex mutex;
  std::vector<int> booked;
  std::atomic<bool> storeBack{false};
  std::atomic<int> tries{0};
  worker.settle([&](BackendService&) {
    ++tries;
    if (!storeBack) return false;
    std::lock_guard lock(mutex);
    booked.push_back(1);
    return true;
  });
  // The number is captured by value because the job runs later, when the loop variable is gone.
  for (int n : {2, 3})
    worker.settle([&, n](BackendService&) {
      std::lock_guard lock(mutex);
      booked.push_back(n);
      return true;
    });
  // Other work goes on meanwhile.
  std::atomic<bool> otherRan{false};
  worker.run([&](BackendService&) { otherRan = true; });
  // Three tries mean the first settlement was refused and repeated, while an ordinary job queued
  // after it still ran.
  ASSERT_TRUE(waitUntil([&] { return otherRan && tries >= 3; }));
  EXPECT_EQ(worker.unsettled(), 3u);
  {
    // The lock ends with this block; held any longer, it would block the settlements that the wait
    // below needs.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(booked.empty());
  }
  storeBack = true;
  ASSERT_TRUE(waitUntil([&] { return worker.unsettled() == 0; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(booked, (std::vector<int>{1, 2, 3}));
}

TEST_F(BackendWorkerTest, StoppingGivesUpASettlementTheStoreNeverTakes) {
  std::atomic<int> tries{0};
  {
    // With an hour between tries, a second try within the test can come only from the stop.
    BackendWorker worker(backend_, {0, 1h});
    worker.settle([&](BackendService&) {
      ++tries;
      return false;
    });
    // The first try must be over before the stop, so the final count is one try plus one at the
    // stop, 2.
    ASSERT_TRUE(waitUntil([&] { return tries >= 1; }));
    worker.stop();
    EXPECT_EQ(worker.unsettled(), 0u);
  }
  EXPECT_EQ(tries.load(), 2) << "once more at the stop, not an hour later";
}

TEST_F(BackendWorkerTest, StoreOnlyRoutesAreServedWhileTheMainThreadIsBusyInTheirOrder) {
  auto login = backend_.handle("", bk::LoginWithCustomIdRequest{"lanes", true});
  ASSERT_TRUE(std::holds_alternative<bk::LoginResponse>(login));
  const std::string bearer = "Bearer " + std::get<bk::LoginResponse>(login).sessionTicket;
  BackendWorker worker(backend_, {3, 1s});
  EXPECT_EQ(worker.threads(), 4u);
  std::atomic<bool> release{false};
  // Occupies the main thread until the release, so answers that arrive before it come from the
  // other three threads.
  worker.run([&](BackendService&) { waitUntil([&] { return release.load(); }); });
  std::mutex mutex;
  std::vector<std::string> answers;
  // All twenty updates overwrite the same key with 0 to 19, so a later read finds 19 only if they
  // ran in order.
  for (int n = 0; n < 20; ++n)
    worker.submit(bk::UpdateUserDataRequest::kPath, bearer,
                  R"({"data":{"Seq":")" + std::to_string(n) + R"("}})", [&](HttpReply r) {
                    std::lock_guard lock(mutex);
                    answers.push_back(std::to_string(r.status));
                  });
  std::string stored;
  worker.submit(bk::GetUserDataRequest::kPath, bearer, "{}", [&](HttpReply r) {
    std::lock_guard lock(mutex);
    stored = r.body;
    answers.push_back(std::to_string(r.status));
  });
  // The outcome is kept and asserted only after the release, so a failure doesn't leave the main
  // thread held. 21 is twenty updates and one read.
  const bool servedBeside = waitUntil([&] {
    std::lock_guard lock(mutex);
    return answers.size() == 21;
  });
  release = true;
  ASSERT_TRUE(servedBeside) << "the store-only routes waited for the main thread";
  std::lock_guard lock(mutex);
  EXPECT_EQ(answers, std::vector<std::string>(21, "200"));
  EXPECT_EQ(nlohmann::json::parse(stored)["data"]["Seq"]["value"], "19") << stored;
}

}  // namespace
}  // namespace zx::server::net
