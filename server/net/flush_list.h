#pragma once
// Sessions with frames to write, per network thread. The room service may queue frames for a
// session owned by another thread; instead of one hand-off per frame, the session is listed
// here once and the owning thread writes everything queued for it in one go. One post per
// batch wakes the owner, not one per frame.

#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace zx::server::net {

class Flushable {
 public:
  virtual ~Flushable() = default;
  // Runs on the owning thread.
  virtual void flushOwned() = 0;
};

class FlushList {
 public:
  explicit FlushList(boost::asio::io_context& ioc) : ioc_(ioc) {}
  boost::asio::io_context& context() { return ioc_; }

  // Any thread.
  void add(std::shared_ptr<Flushable> session) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      wake = items_.empty();
      items_.push_back(std::move(session));
    }
    if (wake) boost::asio::post(ioc_, [this] { drain(); });
  }

 private:
  void drain() {
    {
      std::lock_guard lock(mutex_);
      draining_.swap(items_);
    }
    for (auto& s : draining_) s->flushOwned();
    draining_.clear();
  }

  boost::asio::io_context& ioc_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Flushable>> items_;
  std::vector<std::shared_ptr<Flushable>> draining_;  // owner thread only
};

}  // namespace zx::server::net
