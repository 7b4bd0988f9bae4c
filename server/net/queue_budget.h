#pragma once
// One budget for the bytes queued to every WebSocket reader together. The per-connection cap
// bounds one stuck reader; many of them (each under its cap) could still take the machine's
// memory. Past the budget the slowest readers are dropped first: those whose oldest unsent
// bytes have waited longest. A healthy reader's backlog drains within one write, a stuck
// one's only grows older, so age rather than size tells them apart.
//
// Thread-safe. Readers register themselves and report their backlog when asked; shedding runs
// once at a time, on whichever thread crossed the budget, and asks the chosen readers' own
// threads to drop them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zx::server::net {

class QueuedReader {
 public:
  using Clock = std::chrono::steady_clock;
  struct Backlog {
    std::size_t bytes = 0;
    Clock::time_point waitingSince{};  // when its oldest unsent byte was queued
  };
  virtual ~QueuedReader() = default;
  virtual Backlog backlog() = 0;     // any thread
  virtual void dropForBudget() = 0;  // any thread; the drop happens on the reader's own thread
};

class QueueBudget {
 public:
  // Shedding frees bytes down to this share of the limit, so one shed lasts a while.
  static constexpr double kShedTo = 0.9;

  explicit QueueBudget(std::uint64_t limit) : limit_(limit) {}

  std::uint64_t join(std::weak_ptr<QueuedReader> reader);
  void leave(std::uint64_t key);

  // True when this addition took the total past the limit: the caller then calls shed().
  bool add(std::size_t bytes) { return total_.fetch_add(bytes) + bytes > limit_; }
  void release(std::size_t bytes) { total_.fetch_sub(bytes); }
  std::uint64_t total() const { return total_.load(); }
  std::uint64_t limit() const { return limit_; }

  // Drops the slowest readers until the total would be back under kShedTo of the limit; the
  // number chosen. Returns at once (0) while another thread sheds.
  std::size_t shed();

  // Indices into `backlogs` to drop, oldest first, until `excess` bytes are freed.
  static std::vector<std::size_t> chooseSlowest(const std::vector<QueuedReader::Backlog>& backlogs,
                                                std::uint64_t excess);

 private:
  const std::uint64_t limit_;
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> shedding_{false};
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<QueuedReader>> readers_;
  std::uint64_t next_ = 1;
};

// A default budget for this machine: a sixteenth of its memory (or of the memory its control
// group may use, when less), at least 64 MiB. Healthy readers hold a few KiB each, so that is
// only ever reached by readers that stopped reading; the allocator's own slack on top of what
// is charged then still leaves the process within an eighth.
std::uint64_t fittedQueueBudget();

}  // namespace zx::server::net
