#pragma once
// Sessions with frames to write, per network thread. The room service may queue frames for a
// session owned by another thread; instead of one hand-off per frame, the session is listed
// here once and the owning thread writes everything queued for it in one go.
//
// Pacing: on a saturated server the write calls, not the frames, are the cost. A probe timer
// measures how late this thread runs, and the thread's own CPU time tells whether it was late
// because of its work or because another process had the core (a shared or virtual machine);
// only the first counts. While it runs late, a session that wrote less than
// pace() ago and is busy (its frames arrive less than kBusyGap apart on average) is held back
// until then, so a busy socket gathers several frames per write. A quiet socket is never held,
// and once the thread keeps up the pace falls back to zero and every held socket goes out.
// The pace grows by a probe period per late probe and shrinks by a quarter per punctual one,
// so it settles near the least that keeps the thread up instead of doubling past it.
//
// Turns: at most kPerTurn sessions write per handler; the rest follow in a handler posted
// behind the reactor. Asio polls sockets once per pass through its handler queue and takes at
// most 128 ready ones each time, so thousands of writes in one handler would starve reading:
// past its peak the server would mostly write, reading each socket a message per pass, and
// deliver less the more it is offered.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <time.h>

namespace zx::server::net {

class Flushable {
 public:
  virtual ~Flushable() = default;
  // Runs on the owning thread.
  virtual void flushOwned() = 0;
  // Runs on another thread, at the end of its turn: writes what is queued at once if nothing
  // else is under way and the owner keeps up; false leaves it to the owner.
  virtual bool flushForeign() { return false; }
};

class FlushList {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::microseconds kProbe{5'000};
  static constexpr std::chrono::microseconds kLate{5'000};
  static constexpr std::chrono::microseconds kMaxPace{200'000};
  static constexpr std::chrono::microseconds kBusyGap{20'000};  // frames closer than this: busy
  static constexpr std::size_t kPerTurn = 64;
  static constexpr double kBusyShare = 0.8;  // of the probe interval spent running: saturated

  explicit FlushList(boost::asio::io_context& ioc)
      : ioc_(ioc), probe_(std::make_unique<boost::asio::steady_timer>(ioc)) {}

  // Any thread. A session of this list listed during another thread's turn is first offered
  // to that thread (flushForeign) when its turn ends: waking the owner for one small write
  // cost more than the write.
  void add(std::shared_ptr<Flushable> session) {
    if (tTurn && tTurn != this) {  // tTurn: the calling thread's own list
      tTurn->foreign_.push_back(Foreign{std::move(session), this});
      return;
    }
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(session));
      if (!drainDue_) {
        drainDue_ = true;
        post = tTurn != this;
        if (!post) turnDrains_ = true;
      }
    }
    if (post) boost::asio::post(ioc_, [this] { drain(); });
  }

  // Owner thread, around a read handler: sessions listed meanwhile are flushed by flush() at
  // its end instead of by a posted drain, so a receive's deliveries on this thread leave in
  // the handler that caused them (no post, no second pass through the queue).
  class Turn {
   public:
    explicit Turn(FlushList& list) : list_(list), outer_(std::exchange(tTurn, &list)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    // Left by an exception: what was listed goes out through a posted drain.
    ~Turn() {
      if (ended_) return;
      if (end()) boost::asio::post(list_.ioc_, [&list = list_] { list.drain(); });
      list_.handForeignToOwners(0);
    }
    void flush() {
      if (ended_) return;
      if (end()) list_.drain();
      list_.flushForeign();
    }

   private:
    // True when sessions listed during the turn wait for a drain.
    bool end() {
      ended_ = true;
      tTurn = outer_;
      return std::exchange(list_.turnDrains_, false);
    }
    FlushList& list_;
    FlushList* outer_;
    bool ended_ = false;
  };

  // Owner thread: the minimum time between two writes of a busy session (zero when idle).
  Clock::duration pace() const { return pace_; }
  // Any thread: the owner holds busy sessions back (then only it writes them).
  bool pacing() const { return paceUs_.load(std::memory_order_relaxed) > 0; }
  // Owner thread: flush this session again at the first probe at or after `due`.
  void hold(std::shared_ptr<Flushable> session, Clock::time_point due) {
    held_.push_back(Held{due, std::move(session)});
    heldWrites_.fetch_add(1, std::memory_order_relaxed);
  }

  // Any thread, for /health: how often this thread ran late, how many writes it held back,
  // and its pace now.
  struct Overload {
    std::uint64_t lateProbes = 0;
    std::uint64_t heldWrites = 0;
    std::chrono::microseconds pace{0};
  };
  Overload overload() const {
    return {lateProbes_.load(std::memory_order_relaxed),
            heldWrites_.load(std::memory_order_relaxed),
            std::chrono::microseconds(paceUs_.load(std::memory_order_relaxed))};
  }

  // Owner thread; keeps measuring until the io_context stops.
  void startProbe() { armProbe(); }

  // After the thread stopped and before its io_context goes: drops the timer and the listed
  // sessions, which belong to that io_context.
  void release() {
    probe_.reset();
    std::lock_guard lock(mutex_);
    items_.clear();
    drainDue_ = turnDrains_ = false;
    draining_.clear();
    held_.clear();
    releasing_.clear();
    foreign_.clear();
    drained_ = released_ = 0;
  }

 private:
  struct Foreign {
    std::shared_ptr<Flushable> session;
    FlushList* owner;
  };

  // At most kPerTurn foreign writes per turn, like the owner's own; the rest, and whatever a
  // session declines, go to their owners.
  void flushForeign() {
    std::size_t done = 0;
    for (; done < foreign_.size() && done < kPerTurn; ++done) {
      Foreign& f = foreign_[done];
      if (!f.session->flushForeign()) f.owner->add(std::move(f.session));
    }
    handForeignToOwners(done);
  }

  void handForeignToOwners(std::size_t from) {
    for (std::size_t i = from; i < foreign_.size(); ++i)
      foreign_[i].owner->add(std::move(foreign_[i].session));
    foreign_.clear();
  }

  void drain() {
    if (drained_ == draining_.size()) {
      draining_.clear();
      drained_ = 0;
      std::lock_guard lock(mutex_);
      draining_.swap(items_);
      drainDue_ = false;  // sessions listed from now on need a drain of their own
    }
    if (flushTurn(draining_, drained_)) boost::asio::post(ioc_, [this] { drain(); });
  }

  // Flushes the next kPerTurn sessions of `list` from `done` on; true when some are left.
  static bool flushTurn(std::vector<std::shared_ptr<Flushable>>& list, std::size_t& done) {
    const std::size_t end = std::min(list.size(), done + kPerTurn);
    for (; done < end; ++done) std::exchange(list[done], nullptr)->flushOwned();
    return done < list.size();
  }

  void releaseTurn() {
    if (flushTurn(releasing_, released_)) return boost::asio::post(ioc_, [this] { releaseTurn(); });
    releasing_.clear();
    released_ = 0;
  }

  void armProbe() {
    probeArmed_ = Clock::now();
    probeCpu_ = threadCpu();
    probeDue_ = probeArmed_ + kProbe;
    probe_->expires_at(probeDue_);
    probe_->async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      const auto now = Clock::now();
      const auto wall = now - probeArmed_;
      const double busy = wall.count() > 0
                              ? static_cast<double>((threadCpu() - probeCpu_).count()) /
                                    static_cast<double>(wall.count())
                              : 0.0;
      adapt(now - probeDue_, busy);
      releaseHeld();
      armProbe();
    });
  }

  static Clock::duration threadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }

  // `busy`: the share of the time since the last probe this thread spent running.
  void adapt(Clock::duration lateness, double busy) {
    using std::chrono::microseconds;
    if (lateness > kLate && busy >= kBusyShare) {
      pace_ = std::min<Clock::duration>(kMaxPace, pace_ + kProbe);
      lateProbes_.fetch_add(1, std::memory_order_relaxed);
    } else if (lateness < kLate / 5 || busy < kBusyShare / 2) {
      pace_ = pace_ <= kProbe ? Clock::duration::zero() : pace_ - pace_ / 4;
    }
    paceUs_.store(std::chrono::duration_cast<microseconds>(pace_).count(),
                  std::memory_order_relaxed);
  }

  // Only the due sessions are flushed: thousands of held sockets are checked by a time
  // comparison each probe, not by taking each one's lock.
  void releaseHeld() {
    const auto now = Clock::now();
    std::size_t kept = 0;
    const bool keepingUp = pace_ == Clock::duration::zero();
    for (auto& h : held_) {
      if (keepingUp || h.due <= now)
        releasing_.push_back(std::move(h.session));
      else
        held_[kept++] = std::move(h);
    }
    held_.resize(kept);
    // A session whose pace grew meanwhile holds again.
    if (released_ == 0 && !releasing_.empty()) releaseTurn();
  }

  // The list whose owner thread is inside a Turn, on this thread.
  static inline thread_local FlushList* tTurn = nullptr;
  // Owner thread only: other lists' sessions listed during this thread's turn.
  std::vector<Foreign> foreign_;

  boost::asio::io_context& ioc_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Flushable>> items_;
  bool drainDue_ = false;  // a drain (posted, or a turn's end) will take items_
  // Owner thread only.
  bool turnDrains_ = false;  // the current Turn promised that drain
  std::vector<std::shared_ptr<Flushable>> draining_;
  std::size_t drained_ = 0;  // of draining_
  struct Held {
    Clock::time_point due;
    std::shared_ptr<Flushable> session;
  };
  std::vector<Held> held_;
  std::vector<std::shared_ptr<Flushable>> releasing_;
  std::size_t released_ = 0;  // of releasing_; a turn is under way while above zero
  std::unique_ptr<boost::asio::steady_timer> probe_;
  Clock::time_point probeDue_{};
  Clock::time_point probeArmed_{};
  Clock::duration probeCpu_{};
  Clock::duration pace_{};
  std::atomic<std::uint64_t> lateProbes_{0};
  std::atomic<std::uint64_t> heldWrites_{0};
  std::atomic<std::int64_t> paceUs_{0};
};

}  // namespace zx::server::net
