#pragma once
// BackendTransport through the browser's fetch, on the page's origin or another base address
// (the server must then allow the page's origin): requests strictly one after another, bearer
// ticket in the Authorization header. Also GETs on the same queue (the social graph, health).

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "services/backend_transport.h"

namespace zx::services {

class FetchBackendTransport final : public BackendTransport {
 public:
  // `base`: "http://host:port" (or https, or "" for the page's own origin), no trailing slash.
  explicit FetchBackendTransport(std::string base,
                                 std::chrono::seconds timeout = std::chrono::seconds(15));
  ~FetchBackendTransport() override;
  void post(const std::string& path, const std::string& ticket, std::string body,
            std::function<void(BackendReply)> done) override;
  void get(const std::string& target, const std::string& bearer,
           std::function<void(BackendReply)> done);

  struct Job;
  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace zx::services
