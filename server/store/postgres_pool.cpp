/*
 * Lends database connections to callers and opens new ones on demand up to a fixed size. borrow
 * hands out an idle connection or opens one through open(); the Lease's destructor returns it
 * through giveBack, so the pool must outlive its leases. One mutex guards the idle list, the
 * counts and the outage state, but is not held while borrow connects. A failed attempt sets
 * retryAt_, and until then borrow gives an empty Lease instead of trying again, so callers must
 * test the Lease before using it.
 */
#include "server/store/postgres_pool.h"

#include <spdlog/spdlog.h>

namespace zx::server::pg {

// A size of 0 is raised to 1, since otherwise no connection could ever be opened and borrow would
// wait for ever.
Pool::Pool(Target target, std::size_t size, std::chrono::milliseconds reconnectPause)
    : target_(std::move(target)), size_(size == 0 ? 1 : size), pause_(reconnectPause) {}

// Hands the failure to the caller instead of logging it, and does not start the reconnect pause.
// On success the connection waits in idle_ for the first borrow.
std::string Pool::connectFirst() {
  auto conn = std::make_unique<Conn>();
  if (auto error = conn->connect(target_.conninfo); !error.empty()) return error;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(conn));
  return {};
}

Pool::Lease Pool::borrow() {
  std::unique_lock lock(mutex_);
  // Connections still being opened count against the size as well. With size 2, one lent and one
  // opening, 2 < 2 is false and the caller waits.
  freed_.wait(lock, [&] { return !idle_.empty() || lent_ + opening_ < size_; });
  if (!idle_.empty()) {
    // The connection returned last goes out first.
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    ++lent_;
    return Lease(*this, std::move(conn));
  }
  if (std::chrono::steady_clock::now() < retryAt_) return Lease(*this, nullptr);
  // Reserves the place before the lock is dropped, so that other borrowers cannot open more than
  // the size allows meanwhile.
  ++opening_;
  // Connecting can take seconds and must not hold up callers returning connections. open() also
  // locks mutex_ itself, so calling it with the lock held would deadlock.
  lock.unlock();
  auto conn = open();
  lock.lock();
  // The place passes from opening_ to lent_ under one lock, so no other thread sees it as free in
  // between. After a failure it is simply given up.
  --opening_;
  if (conn) ++lent_;
  freed_.notify_one();
  return Lease(*this, std::move(conn));
}

// Must be called without mutex_ held. Connects first, then takes the lock just to record the
// outcome.
std::unique_ptr<Conn> Pool::open() {
  auto conn = std::make_unique<Conn>();
  const std::string error = conn->connect(target_.conninfo);
  std::lock_guard lock(mutex_);
  if (error.empty()) {
    if (down_) spdlog::info("event=store_reachable store=postgresql where={}", target_.where);
    down_ = false;
    return conn;
  }
  // The pause runs from the end of the failed attempt, not from its start, so a slow time-out does
  // not use it up.
  retryAt_ = std::chrono::steady_clock::now() + pause_;
  // Logs the first failure of an outage, and again when the reason differs from the last one;
  // repeats of the same reason stay silent.
  if (!down_ || error != lastFailure_)
    spdlog::error("event=store_unreachable store=postgresql where={} reason=\"{}\"", target_.where,
                  error);
  down_ = true;
  lastFailure_ = error;
  return nullptr;
}

void Pool::giveBack(std::unique_ptr<Conn> conn) {
  // An empty Lease was never counted in lent_, so it must leave before the decrement, which would
  // otherwise wrap the unsigned count below zero.
  if (!conn) return;
  std::lock_guard lock(mutex_);
  --lent_;
  // A lost connection is dropped; the next borrower opens a new one.
  if (conn->alive()) idle_.push_back(std::move(conn));
  freed_.notify_one();
}

}  // namespace zx::server::pg
