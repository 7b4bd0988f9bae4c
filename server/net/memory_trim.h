#pragma once
// Gives freed heap back to the system after a wave of connections or queued bytes has left.
// The allocator keeps what a wave freed for reuse; on a long-running server that is memory
// held for a peak that is gone. Trimming walks the whole heap, so it runs only once a wave has
// clearly left: connections down to half their peak, or queued bytes to a quarter of theirs.

#include <cstdint>

namespace zx::server::net {

class TrimPolicy {
 public:
  static constexpr std::uint64_t kMinPeakConnections = 100;
  static constexpr std::uint64_t kMinPeakQueuedBytes = 16ull << 20;

  // One sample; true when the heap should be trimmed now (the peaks then start again).
  bool sample(std::uint64_t connections, std::uint64_t queuedBytes);

 private:
  std::uint64_t peakConnections_ = 0;
  std::uint64_t peakQueuedBytes_ = 0;
};

// Returns free heap memory to the system; false where the allocator cannot.
bool trimHeap();

}  // namespace zx::server::net
