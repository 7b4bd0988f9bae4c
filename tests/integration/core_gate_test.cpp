// The gate into the single-threaded services: threads never wait for one another on received
// bytes, yet every connection's work reaches the service once, in order, one call at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/core/core_gate.h"

namespace zx::server::net {
namespace {

// Records what reaches it and fails the test if two threads are ever inside at once.
struct RecordingService {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::map<ConnectionId, std::vector<std::uint32_t>> received;  // per connection, in order
  std::map<ConnectionId, int> disconnects;
  std::map<ConnectionId, std::size_t> receivedBeforeDisconnect;
  int spin = 0;              // busy work per call, so the threads collide
  ConnectionId failing = 0;  // its bytes make the service throw
  std::atomic<int> work{0};

  struct Visit {
    RecordingService& s;
    explicit Visit(RecordingService& service) : s(service) {
      if (s.inside.fetch_add(1) != 0) s.overlapped = true;
      for (int i = 0; i < s.spin; ++i) s.work.fetch_add(1, std::memory_order_relaxed);
    }
    ~Visit() { s.inside.fetch_sub(1); }
  };

  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes) {
    Visit v(*this);
    if (id == failing) throw std::runtime_error("bad input");
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) n |= std::uint32_t(bytes[i]) << (8 * i);
    received[id].push_back(n);
  }
  void disconnect(ConnectionId id) {
    Visit v(*this);
    ++disconnects[id];
    receivedBeforeDisconnect[id] = received[id].size();
  }
};

std::vector<std::uint8_t> numbered(std::uint32_t n) {
  return {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
}

// Keeps the service busy from another thread until letGo().
struct HeldInside {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::thread holder;

  explicit HeldInside(CoreGate<RecordingService>& gate)
      : holder([this, &gate] {
          gate.call([this](RecordingService&) {
            inside = true;
            while (!release) std::this_thread::yield();
          });
        }) {
    while (!inside) std::this_thread::yield();
  }
  void letGo() {
    release = true;
    holder.join();
  }
};

TEST(CoreGate, ThreadsCollidingKeepEveryConnectionsOrderAndLoseNothing) {
  RecordingService service;
  service.spin = 200;
  CoreGate<RecordingService> gate(service);
  constexpr int kThreads = 4;
  constexpr int kConnsPerThread = 8;
  constexpr std::uint32_t kMessages = 2000;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Like a network thread: its own connections, their messages interleaved.
      for (std::uint32_t n = 0; n < kMessages; ++n)
        for (int c = 0; c < kConnsPerThread; ++c) {
          const auto bytes = numbered(n);
          gate.receiveBytes(ConnectionId(t * kConnsPerThread + c + 1), bytes);
        }
      for (int c = 0; c < kConnsPerThread; ++c)
        gate.disconnect(ConnectionId(t * kConnsPerThread + c + 1), nullptr);
    });
  for (auto& th : threads) th.join();

  // Read straight from the service: nothing may still wait in the queue once every caller
  // has left.
  EXPECT_FALSE(service.overlapped);
  for (ConnectionId id = 1; id <= kThreads * kConnsPerThread; ++id) {
    const auto& list = service.received[id];
    ASSERT_EQ(list.size(), kMessages) << "connection " << id;
    for (std::uint32_t n = 0; n < kMessages; ++n) ASSERT_EQ(list[n], n) << "connection " << id;
    EXPECT_EQ(service.disconnects[id], 1);
    EXPECT_EQ(service.receivedBeforeDisconnect[id], kMessages) << "the end overtook data of " << id;
  }
}

// A caller finding the service busy returns at once; the thread inside runs the caller's
// work, in order, before it leaves, and a queued end keeps its owner alive until then.
TEST(CoreGate, ABusyServiceQueuesTheWorkForTheThreadInside) {
  RecordingService service;
  CoreGate<RecordingService> gate(service);
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owner;
  HeldInside busy(gate);
  const auto first = numbered(1);
  const auto second = numbered(2);
  gate.receiveBytes(5, first);  // would deadlock the test if it waited
  gate.receiveBytes(5, second);
  gate.disconnect(5, std::move(owner));
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(service.received[5].empty());
  busy.letGo();
  EXPECT_EQ(service.received[5], (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(service.receivedBeforeDisconnect[5], 2u);
  EXPECT_TRUE(watch.expired());
}

// What one connection's queued bytes make the service throw ends that connection only.
TEST(CoreGate, QueuedWorkThatThrowsEndsItsConnectionAndTheRestRuns) {
  RecordingService service;
  service.failing = 6;
  CoreGate<RecordingService> gate(service);
  HeldInside busy(gate);
  const auto one = numbered(1);
  const auto two = numbered(2);
  gate.receiveBytes(5, one);
  gate.receiveBytes(6, one);
  gate.receiveBytes(5, two);
  busy.letGo();
  EXPECT_EQ(service.received[5], (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(service.disconnects[6], 1);
  EXPECT_EQ(service.disconnects.count(5), 0u);
  gate.call([](RecordingService&) {});
  EXPECT_EQ(service.received[5].size(), 2u) << "nothing ran twice";
}

TEST(CoreGate, AFullQueueMakesTheCallerWaitItsTurn) {
  RecordingService service;
  CoreGate<RecordingService> gate(service, 2);
  HeldInside busy(gate);
  std::atomic<int> returned{0};
  std::thread caller([&] {
    for (std::uint32_t n = 1; n <= 3; ++n) {
      const auto bytes = numbered(n);
      gate.receiveBytes(9, bytes);
      ++returned;
    }
  });
  while (returned < 2) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the third must still be waiting
  EXPECT_EQ(returned, 2);
  busy.letGo();
  caller.join();
  EXPECT_EQ(service.received[9], (std::vector<std::uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zx::server::net
