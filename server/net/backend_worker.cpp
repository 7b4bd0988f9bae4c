/*
 * Runs backend requests, jobs and settlements on lanes, each an io_context with a single thread,
 * so work within a lane keeps its order. Requests go to a lane chosen by route and authorization;
 * jobs and settlements go to lane 0, which alone touches the settlement queue, its timer and the
 * two flags. Other threads see only atomic counters. Stopping drains the lanes before joining
 * them.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/backend_worker.h"

#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

namespace zx::server::net {

BackendWorker::BackendWorker(BackendService& backend, BackendLanes lanes)
    : backend_(backend), settleRetry_(lanes.settleRetry) {
  // One more than storeLanes: with 0 there is still the main lane.
  for (std::size_t i = 0; i <= lanes.storeLanes; ++i) lanes_.push_back(std::make_unique<Lane>());
  settleTimer_ = std::make_unique<boost::asio::steady_timer>(lanes_[0]->ioc);
  // Threads start last, once lanes_ and the timer are complete, because handlers use both without
  // a lock.
  for (auto& lane : lanes_) lane->thread = std::thread([io = &lane->ioc] { io->run(); });
}

BackendWorker::~BackendWorker() { stop(); }

void BackendWorker::stop() {
  Lane& main = *lanes_[0];
  // A second call, such as the destructor's after an explicit stop(), ends here.
  if (!main.thread.joinable()) return;
  boost::asio::post(main.ioc, [this] {
    stopping_ = true;
    // A wait still pending would keep the main lane's run() from returning until it expired.
    settleTimer_->cancel();
    settleQueued();
    if (!settlements_.empty())
      spdlog::error(
          "event=settlements_abandoned count={} reason=\"the store did not take them before "
          "the server stopped\"",
          settlements_.size());
    unsettled_.fetch_sub(settlements_.size(), std::memory_order_relaxed);
    settlements_.clear();
  });
  // Dropping the work guards lets each run() return once its queue is empty; stopping the contexts
  // instead would discard queued requests.
  for (auto& lane : lanes_) lane->work.reset();
  for (auto& lane : lanes_)
    if (lane->thread.joinable()) lane->thread.join();
}

BackendWorker::Lane& BackendWorker::laneFor(std::string_view path, std::string_view authorization) {
  if (lanes_.size() == 1 || !isStoreOnlyRoute(path)) return *lanes_[0];
  const std::size_t storeLanes = lanes_.size() - 1;
  // With 2 store lanes the remainder is 0 or 1, giving lane 1 or 2, never the main one.
  return *lanes_[1 + std::hash<std::string_view>{}(authorization) % storeLanes];
}

void BackendWorker::run(std::function<void(BackendService&)> job) {
  boost::asio::post(lanes_[0]->ioc, [this, job = std::move(job)] {
    // An exception leaving the handler would escape the thread's run() and terminate the process.
    try {
      job(backend_);
    } catch (const std::exception& e) {
      spdlog::error("event=backend_fault job=internal what={}", e.what());
    }
  });
}

void BackendWorker::settle(Settlement job) {
  // Counted before posting, so the main lane cannot subtract first and wrap the unsigned counter.
  unsettled_.fetch_add(1, std::memory_order_relaxed);
  boost::asio::post(lanes_[0]->ioc, [this, job = std::move(job)]() mutable {
    settlements_.push_back(std::move(job));
    // While a retry is pending the job only joins the queue; the timer will reach it in order.
    if (!settleWaiting_) settleQueued();
  });
}

bool BackendWorker::settleOne(Settlement& job) {
  try {
    return job(backend_);
  } catch (const std::exception& e) {
    // A fault of the job, not of the store: trying again would fail the same way.
    spdlog::error("event=backend_fault job=settlement what={}", e.what());
    return true;
  }
}

void BackendWorker::settleQueued() {
  while (!settlements_.empty()) {
    // A failed job stays at the front: with A and B queued and A failing, the next pass starts at
    // A again.
    if (!settleOne(settlements_.front())) {
      if (stopping_) return;
      // Warns once per outage, since the flag stays set through later failed retries.
      if (!settleWaiting_)
        spdlog::warn("event=settlements_waiting count={} retry_ms={}", settlements_.size(),
                     settleRetry_.count());
      settleWaiting_ = true;
      settleTimer_->expires_after(settleRetry_);
      settleTimer_->async_wait([this](boost::system::error_code ec) {
        if (ec || stopping_) return;
        settleQueued();
      });
      return;
    }
    settlements_.pop_front();
    unsettled_.fetch_sub(1, std::memory_order_relaxed);
  }
  if (settleWaiting_) spdlog::info("event=settlements_resumed");
  settleWaiting_ = false;
}

void BackendWorker::submit(std::string path, std::string authorization, std::string body,
                           std::function<void(HttpReply)> done) {
  pending_.fetch_add(1, std::memory_order_relaxed);
  // Measured before the strings are moved away, and captured so that exactly the same amount is
  // subtracted later.
  const std::size_t bytes = path.size() + authorization.size() + body.size();
  pendingBytes_.fetch_add(bytes, std::memory_order_relaxed);
  Lane& lane = laneFor(path, authorization);
  boost::asio::post(
      lane.ioc, [this, bytes, path = std::move(path), authorization = std::move(authorization),
                 body = std::move(body), done = std::move(done)] {
        HttpReply reply;
        try {
          reply = routeBackend(backend_, path, authorization, body);
        } catch (const std::exception& e) {
          // The core returns errors as values; anything thrown is a fault, not the client's.
          spdlog::error("event=backend_fault path={} what={}", path, e.what());
          reply = HttpReply{500, R"({"error":"ServiceUnavailable","message":"internal error"})"};
        }
        // Lowered before done runs, so the callback no longer finds its own request counted.
        pending_.fetch_sub(1, std::memory_order_relaxed);
        pendingBytes_.fetch_sub(bytes, std::memory_order_relaxed);
        done(std::move(reply));
      });
}

}  // namespace zx::server::net
