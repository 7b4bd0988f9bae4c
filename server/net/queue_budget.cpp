/*
 * Tracks the readers with queued bytes and, once the total passes the limit, picks which to drop.
 * shed() works in stages: take strong references under the lock, ask each reader for its backlog,
 * then drop the chosen ones. The fitted default limit is derived from physical memory and the
 * control group's cap.
 */
#include "server/net/queue_budget.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <string>

namespace zx::server::net {

std::uint64_t QueueBudget::join(std::weak_ptr<QueuedReader> reader) {
  std::lock_guard lock(mutex_);
  readers_.emplace(next_, std::move(reader));
  return next_++;
}

void QueueBudget::leave(std::uint64_t key) {
  std::lock_guard lock(mutex_);
  readers_.erase(key);
}

std::size_t QueueBudget::shed() {
  // exchange lets one thread in; the others return without waiting.
  if (shedding_.exchange(true)) return 0;
  std::vector<std::shared_ptr<QueuedReader>> readers;
  {
    // The lock covers only the copying. Readers are called after it is released, so one that calls
    // leave() in response does not deadlock.
    std::lock_guard lock(mutex_);
    readers.reserve(readers_.size());
    for (auto& [key, weak] : readers_)
      if (auto r = weak.lock()) readers.push_back(std::move(r));
  }
  std::vector<QueuedReader::Backlog> backlogs;
  backlogs.reserve(readers.size());
  for (auto& r : readers) backlogs.push_back(r->backlog());
  // With a limit of 100 MiB and a total of 104, the target is 90 and the excess to free is 14.
  const auto target = static_cast<std::uint64_t>(static_cast<double>(limit_) * kShedTo);
  const std::uint64_t now = total();
  std::size_t dropped = 0;
  if (now > target) {
    for (std::size_t i : chooseSlowest(backlogs, now - target)) {
      readers[i]->dropForBudget();
      ++dropped;
    }
  }
  shedding_ = false;
  return dropped;
}

std::vector<std::size_t> QueueBudget::chooseSlowest(
    const std::vector<QueuedReader::Backlog>& backlogs, std::uint64_t excess) {
  std::vector<std::size_t> order(backlogs.size());
  std::iota(order.begin(), order.end(), 0);
  // Dropping an empty reader frees nothing, and its default waitingSince could sort it ahead of
  // the stuck ones.
  std::erase_if(order, [&](std::size_t i) { return backlogs[i].bytes == 0; });
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (backlogs[a].waitingSince != backlogs[b].waitingSince)
      return backlogs[a].waitingSince < backlogs[b].waitingSince;
    return backlogs[a].bytes > backlogs[b].bytes;
  });
  // Whole readers are taken, so more than the excess may go: backlogs of 8 (oldest) and 5 with an
  // excess of 6 select just the 8; an excess of 10 selects both.
  std::uint64_t freed = 0;
  std::size_t chosen = 0;
  while (chosen < order.size() && freed < excess) freed += backlogs[order[chosen++]].bytes;
  order.resize(chosen);
  return order;
}

namespace {

std::uint64_t cgroupLimit() {
  std::ifstream in("/sys/fs/cgroup/memory.max");  // "max" when unlimited
  std::uint64_t bytes = 0;
  // "max" does not parse as a number and a missing file does not open; both end as 0, meaning no
  // limit.
  if (in >> bytes) return bytes;
  return 0;
}

}  // namespace

std::uint64_t fittedQueueBudget() {
  constexpr std::uint64_t kFloor = 64ull << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  std::uint64_t memory =
      pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
  if (const std::uint64_t group = cgroupLimit(); group != 0 && (memory == 0 || group < memory))
    memory = group;
  // 8 GiB gives 512 MiB; 512 MiB would give 32, so the 64 MiB floor applies, as it does when the
  // memory size is unknown.
  return std::max(kFloor, memory / 16);
}

}  // namespace zx::server::net
