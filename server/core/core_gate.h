#pragma once
// Lets several network threads call into one single-threaded service (the room service or the
// chat hub) without waiting for one another. A thread that finds the service busy leaves its
// received bytes (or a connection's end) in a queue and goes back to its sockets; whichever
// thread is inside runs the queue before it leaves. On a saturated server a plain lock put one
// thread to sleep for every read the other was relaying.
//
// Order: one connection's work is submitted by its owning thread, one piece after another,
// and every thread runs what is queued before its own, so the service sees each connection's
// bytes and its end in the order they happened. Calls that need an answer (call()) wait for
// the service and run after everything queued before them.
//
// Backlog: a caller may pass a counter it raised before the call; the gate lowers it once the
// piece has run, so the caller can tell when nothing it gave the gate is still waiting.
//
// Bound: once kMaxQueued pieces wait, a caller waits for the service after all. Otherwise a
// thread reading faster than the one inside could keep it inside for good, its own sockets
// unserved, while the queue grows.

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "server/core/connection.h"

namespace zx::server {

// What one connection gave a gate and the gate has not yet run.
struct GateBacklog {
  std::atomic<std::uint32_t> unhandled{0};
  void done() { unhandled.fetch_sub(1, std::memory_order_release); }
  bool empty() const { return unhandled.load(std::memory_order_acquire) == 0; }
};

template <class Service>
class CoreGate {
 public:
  static constexpr std::size_t kMaxQueued = 4096;

  explicit CoreGate(Service& service, std::size_t maxQueued = kMaxQueued)
      : service_(service), maxQueued_(maxQueued) {}

  void receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes,
                    const std::shared_ptr<GateBacklog>& backlog = nullptr) {
    submit(
        [&] {
          RunsDown lower{backlog.get()};
          service_.receiveBytes(id, bytes);
        },
        [&] {
          return Work{id, false, {bytes.begin(), bytes.end()}, nullptr, backlog};
        });
  }

  // The connection's Outbox must stay valid until the service has run this: `owner` keeps it
  // alive while the end waits in the queue.
  void disconnect(ConnectionId id, std::shared_ptr<const void> owner) {
    submit([&] { service_.disconnect(id); }, [&] { return Work{id, true, {}, owner, nullptr}; });
  }

  // Runs fn(service) once everything queued so far has run, and returns what it returns.
  template <class Fn>
  decltype(auto) call(Fn&& fn) {
    std::unique_lock inside(serviceMutex_);
    runQueuedInside();
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Service&>>) {
      fn(service_);
      leave(inside);
    } else {
      auto result = fn(service_);
      leave(inside);
      return result;
    }
  }

 private:
  struct Work {
    ConnectionId id = 0;
    bool disconnect = false;
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const void> owner;
    std::shared_ptr<GateBacklog> backlog;
  };

  // Lowers the backlog however the piece ends, a throw included.
  struct RunsDown {
    GateBacklog* backlog;
    ~RunsDown() {
      if (backlog) backlog->done();
    }
  };

  // Runs `direct` if the service is free, else queues `queued()` unless the queue is full, in
  // which case it waits for the service after all.
  template <class Direct, class Queued>
  void submit(Direct&& direct, Queued&& queued) {
    std::unique_lock inside(serviceMutex_, std::try_to_lock);
    if (!inside && tryEnqueue(queued())) return runQueuedIfFree();
    if (!inside) inside.lock();
    runQueuedInside();
    direct();
    leave(inside);
  }

  // False when the queue is full: the caller then waits its turn.
  bool tryEnqueue(Work&& work) {
    std::lock_guard lock(queueMutex_);
    if (queued_.size() >= maxQueued_) return false;
    queued_.push_back(std::move(work));
    return true;
  }

  bool hasQueued() {
    std::lock_guard lock(queueMutex_);
    return !queued_.empty();
  }

  // Holding serviceMutex_.
  void runQueuedInside() {
    for (;;) {
      {
        std::lock_guard lock(queueMutex_);
        if (queued_.empty()) return;
        running_.swap(queued_);
      }
      for (const Work& w : running_) runQueued(w);
      running_.clear();
    }
  }

  // A queued piece that throws is its own connection's fault: the service forgets that
  // connection and the rest of the queue runs. Left to unwind, it would end whichever
  // connection's thread happened to be inside, and the pieces after it would run twice.
  void runQueued(const Work& w) {
    RunsDown lower{w.backlog.get()};
    try {
      if (w.disconnect)
        service_.disconnect(w.id);
      else
        service_.receiveBytes(w.id, w.bytes);
    } catch (const std::exception& e) {
      spdlog::error("event=core_fault conn={} error=\"{}\"", w.id, e.what());
      if (w.disconnect) return;
      try {
        service_.disconnect(w.id);
      } catch (const std::exception&) {
      }
    }
  }

  // Something queued between our last look and the unlock would otherwise wait for the next
  // caller, so look again once outside.
  void leave(std::unique_lock<std::mutex>& inside) {
    runQueuedInside();
    inside.unlock();
    runQueuedIfFree();
  }

  void runQueuedIfFree() {
    while (hasQueued()) {
      std::unique_lock inside(serviceMutex_, std::try_to_lock);
      if (!inside) return;  // the thread inside runs it before it leaves
      runQueuedInside();
    }
  }

  Service& service_;
  const std::size_t maxQueued_;
  std::mutex serviceMutex_;
  std::vector<Work> running_;  // under serviceMutex_
  std::mutex queueMutex_;
  std::vector<Work> queued_;  // under queueMutex_
};

}  // namespace zx::server
