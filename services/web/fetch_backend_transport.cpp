/*
 * Sends backend requests through the browser one at a time, in the order they were asked for.
 * Posts and gets both become jobs on one shared queue: next() starts the front job, and answered()
 * takes its result, removes the job, reports it and starts the following one. The queue is held by
 * a shared pointer, so an answer that arrives after the transport is gone still has a live object
 * to land on.
 */
#include "services/web/fetch_backend_transport.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

namespace zx::services {

struct FetchBackendTransport::Job {
  std::string method, target, bearer, body;
  std::function<void(BackendReply)> done;
};

// Outlives the transport while a request is out: the browser's answer finds it dropped.
struct FetchBackendTransport::Queue : std::enable_shared_from_this<Queue> {
  std::string base;
  unsigned long timeoutMs = 15000;
  std::deque<Job> jobs;
  bool busy = false, dropped = false;
  std::string authorization;  // held while its request is out
  std::vector<const char*> headers;

  void push(Job job) {
    jobs.push_back(std::move(job));
    next();
  }

  void next() {
    // Called after every push and every answer; the busy check is what keeps a second request from
    // starting while one is out.
    if (busy || dropped || jobs.empty()) return;
    busy = true;
    const Job& job = jobs.front();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, job.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = timeoutMs;
    headers = {"Content-Type", "application/json"};
    authorization = "Bearer " + job.bearer;
    if (!job.bearer.empty())
      headers.insert(headers.end(), {"Authorization", authorization.c_str()});
    // The header list is read as name and value pairs up to a null pointer, so this entry must
    // come last.
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (job.method == "POST") {
      attr.requestData = job.body.data();
      attr.requestDataSize = job.body.size();
    }
    // One reference rides with the request.
    attr.userData = std::make_unique<std::shared_ptr<Queue>>(shared_from_this()).release();
    attr.onsuccess = &Queue::answered;
    attr.onerror = &Queue::answered;
    emscripten_fetch(&attr, (base + job.target).c_str());
  }

  static void answered(emscripten_fetch_t* fetch) {
    // Takes back the reference released in next(), so it is freed on return, even if that destroys
    // the queue.
    std::unique_ptr<std::shared_ptr<Queue>> holder(
        static_cast<std::shared_ptr<Queue>*>(fetch->userData));
    Queue& self = **holder;
    BackendReply reply;
    reply.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0) reply.body.assign(fetch->data, fetch->numBytes);
    // Status 0 means that no HTTP answer came. A 404 keeps its status and leaves the error empty.
    if (reply.status == 0) reply.error = fetch->statusText[0] ? fetch->statusText : "no answer";
    emscripten_fetch_close(fetch);
    self.busy = false;
    if (self.jobs.empty()) return;
    // The job leaves the queue before its callback runs, because the callback may push another.
    // With A and B queued, if A's callback pushes C, that push already starts B, and the next()
    // below finds the queue busy.
    auto done = std::move(self.jobs.front().done);
    self.jobs.pop_front();
    if (!self.dropped && done) done(std::move(reply));
    self.next();
  }
};

FetchBackendTransport::FetchBackendTransport(std::string base, std::chrono::seconds timeout)
    : queue_(std::make_shared<Queue>()) {
  queue_->base = std::move(base);
  // The fetch attribute counts in milliseconds, so 15 seconds become 15000.
  queue_->timeoutMs = static_cast<unsigned long>(timeout.count() * 1000);
}

FetchBackendTransport::~FetchBackendTransport() {
  queue_->dropped = true;
  queue_->jobs.clear();
}

void FetchBackendTransport::post(const std::string& path, const std::string& ticket,
                                 std::string body, std::function<void(BackendReply)> done) {
  queue_->push({"POST", path, ticket, std::move(body), std::move(done)});
}

void FetchBackendTransport::get(const std::string& target, const std::string& bearer,
                                std::function<void(BackendReply)> done) {
  queue_->push({"GET", target, bearer, {}, std::move(done)});
}

}  // namespace zx::services
