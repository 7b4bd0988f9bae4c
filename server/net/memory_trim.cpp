/*
 * Tracks the peaks of two load figures between trims and says when either has fallen far enough to
 * hand heap back.
 */
#include "server/net/memory_trim.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zx::server::net {

bool TrimPolicy::sample(std::uint64_t connections, std::uint64_t queuedBytes) {
  peakConnections_ = std::max(peakConnections_, connections);
  peakQueuedBytes_ = std::max(peakQueuedBytes_, queuedBytes);
  const bool connectionsLeft =
      peakConnections_ >= kMinPeakConnections && connections <= peakConnections_ / 2;
  const bool bytesLeft =
      peakQueuedBytes_ >= kMinPeakQueuedBytes && queuedBytes <= peakQueuedBytes_ / 4;
  if (!connectionsLeft && !bytesLeft) return false;
  // Both peaks restart from the present load, so one drop from 200 to 100 connections asks for a
  // single trim.
  peakConnections_ = connections;
  peakQueuedBytes_ = queuedBytes;
  return true;
}

bool trimHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
  return true;
#else
  return false;
#endif
}

}  // namespace zx::server::net
