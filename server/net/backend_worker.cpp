/*
 * Queues work from other threads onto one io_context that a single thread runs, so jobs touch the
 * backend one at a time and in posted order. Requests are counted while they wait and run; plain
 * jobs are not.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/backend_worker.h"

#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

namespace zx::server::net {

// thread_ is declared last, so the io_context, guard and counters exist before the thread starts
// using them.
BackendWorker::BackendWorker(BackendService& backend)
    : backend_(backend), work_(ioc_.get_executor()), thread_([this] { ioc_.run(); }) {}

BackendWorker::~BackendWorker() { stop(); }

void BackendWorker::stop() {
  // The guard keeps run() from returning on an empty queue; without this reset the join would
  // never end. Call stop() from another thread, since the worker cannot join itself; a repeated
  // call finds nothing to join.
  work_.reset();
  if (thread_.joinable()) thread_.join();
}

void BackendWorker::run(std::function<void(BackendService&)> job) {
  boost::asio::post(ioc_, [this, job = std::move(job)] {
    // An exception leaving the handler would escape the thread function and terminate the process.
    try {
      job(backend_);
    } catch (const std::exception& e) {
      spdlog::error("event=backend_fault job=internal what={}", e.what());
    }
  });
}

void BackendWorker::submit(std::string path, std::string authorization, std::string body,
                           std::function<void(HttpReply)> done) {
  pending_.fetch_add(1, std::memory_order_relaxed);
  // Measured before the strings are moved into the handler, which later subtracts the same number.
  const std::size_t bytes = path.size() + authorization.size() + body.size();
  pendingBytes_.fetch_add(bytes, std::memory_order_relaxed);
  boost::asio::post(
      ioc_, [this, bytes, path = std::move(path), authorization = std::move(authorization),
             body = std::move(body), done = std::move(done)] {
        HttpReply reply;
        try {
          reply = routeBackend(backend_, path, authorization, body);
        } catch (const std::exception& e) {
          // The core returns errors as values; anything thrown is a fault, not the client's.
          spdlog::error("event=backend_fault path={} what={}", path, e.what());
          reply = HttpReply{500, R"({"error":"ServiceUnavailable","message":"internal error"})"};
        }
        // The counts drop before done runs, so done no longer sees its own request as pending.
        pending_.fetch_sub(1, std::memory_order_relaxed);
        pendingBytes_.fetch_sub(bytes, std::memory_order_relaxed);
        done(std::move(reply));
      });
}

}  // namespace zx::server::net
