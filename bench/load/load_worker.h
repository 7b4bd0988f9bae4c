#pragma once
// One load-generator thread: a share of the clients (whole rooms, so a room's bookkeeping never
// crosses threads), their sends by due time and its latency histograms. Logins and WebSocket
// upgrades run on an io_context of the thread's own; an upgraded connection's socket then
// leaves it for the thread's epoll loop, which reads each ready socket once per wake-up (no
// read that finds nothing) and writes each send at once.
//
// Event payload (20 bytes of text, so it survives any text handling): 8 hex digits of the
// sender's sequence number, then 12 hex digits of the time the event was due, in microseconds
// since the generator started. Latency counts from when it was due, not from when this
// thread got round to it, so a late generator shows up in the figures instead of hiding its
// own delay (coordinated omission); how late it sent is reported on its own (send lag).
// Receivers check sequence numbers per sender for loss and reordering.
//
// Measuring windows (steps) follow one another; in each, the rooms below `activeRooms` send.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/latency_histogram.h"
#include "bench/load/load_options.h"
#include "bench/load/ws_client_framing.h"

namespace zx::load {

struct Credentials {
  std::string playerId;
  std::string token;
  bool ok = false;
};

// State every thread reads; counters every thread adds to.
struct Shared {
  LoadOptions options;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  std::vector<Credentials> credentials;
  std::atomic<std::uint32_t> nextLogin{0};
  std::atomic<std::uint32_t> loginsDone{0};
  std::atomic<std::uint32_t> connected{0};
  std::atomic<std::uint32_t> inFullRoom{0};
  std::atomic<std::uint32_t> failed{0};
  // Sending windows, microseconds since epoch; window `step` is the current one.
  static constexpr std::size_t kMaxSteps = 64;
  struct Window {
    std::atomic<std::int64_t> startUs{INT64_MAX};
    std::atomic<std::int64_t> stopUs{INT64_MAX};
  };
  std::array<Window, kMaxSteps> windows;
  std::atomic<std::uint32_t> step{0};
  std::atomic<std::uint32_t> activeRooms{0};
  std::atomic<bool> stopping{false};
  std::atomic<std::uint32_t> seated{0};  // random join: clients in a room

  std::int64_t nowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 epoch)
        .count();
  }
};

struct Room;

// Far above any batch the server writes in one message.
inline constexpr std::size_t kMaxServerFrame = 1 << 20;

struct Client {
  std::uint32_t index = 0;
  Room* room = nullptr;
  int fd = -1;  // the upgraded connection, in the thread's epoll set
  std::uint32_t mask = 0;
  WsFrameSplitter frames{kMaxServerFrame};
  // Protocol frames and whole control frames waiting for the write under way (out, from outAt).
  std::vector<std::uint8_t> pending, control, out;
  std::size_t outAt = 0;
  bool watchingWrite = false;  // the socket's buffer was full: epoll says when it has room
  bool alive = false;
  bool connected = false;
  bool joinSent = false;
  bool full = false;
  std::int32_t ownActor = 0;
  std::uint32_t members = 0;
  std::uint32_t sent = 0;
  std::int64_t phaseUs = 0;  // offset of its sends within the period
  std::int64_t nextSendUs = 0;
  std::array<std::uint32_t, 17> received{};  // per sender actor
  std::array<std::uint32_t, 17> nextSeq{};
  // Random join: the table looked for, when the request went out, and the rooms joined.
  std::string key;
  std::uint32_t seats = 0;
  std::int64_t requestUs = 0;
  std::uint32_t joinedCount = 0;
};

// Random join: one client's seat, for the checks across threads at the end.
struct Placement {
  std::string room, key;
  std::uint32_t seats = 0;
};

struct Room {
  std::uint32_t index = 0;
  std::string name;
  std::vector<Client*> members;  // members[0] creates the room
  bool created = false;
};

struct StepTotals {
  LatencyHistogram latency;             // of the events due in this window, whenever they arrived
  LatencyHistogram sendLag;             // how late this generator sent them
  std::uint64_t deliveredInWindow = 0;  // arrived within the window
  std::uint64_t sentInWindow = 0;
  void merge(const StepTotals& o) {
    latency.merge(o.latency);
    sendLag.merge(o.sendLag);
    deliveredInWindow += o.deliveredInWindow;
    sentInWindow += o.sentInWindow;
  }
};

struct WorkerTotals {
  std::vector<StepTotals> steps;
  std::uint64_t reordered = 0;
  std::uint64_t lost = 0;
  std::uint64_t errors = 0;
  std::uint64_t sendDropped = 0;
  // Random join.
  LatencyHistogram joinLatency;
  std::uint64_t seatedTwice = 0;
  std::uint64_t wrongKey = 0;
  std::vector<Placement> placements;
};

class LoadWorker {
 public:
  LoadWorker(Shared& shared, std::vector<std::uint32_t> clientIndexes);
  ~LoadWorker();
  void startLogins(unsigned count);
  void startClients();
  void stop();
  // Any thread, while running: deliveries so far, and those that arrived within window `step`.
  std::uint64_t delivered() const;
  std::uint64_t deliveredInWindow(std::uint32_t step) const;
  // Any thread, while running: a copy of window `step`'s latencies so far, taken on the
  // worker's own thread.
  LatencyHistogram latencyOf(std::uint32_t step);
  // After stop(): this thread's figures (loss computed from its rooms).
  WorkerTotals totals();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::load
