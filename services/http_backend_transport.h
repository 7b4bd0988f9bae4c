#pragma once
// BackendTransport over HTTP/1.1 on the shared network thread: one keep-alive connection per
// client, requests strictly one after another, bearer ticket in the Authorization header.
// Also GETs on the same queue, for services answering reads (the social graph).

#include <chrono>
#include <memory>

#include "services/backend_transport.h"
#include "services/io_thread.h"
#include "services/url.h"

namespace zx::services {

class HttpBackendTransport final : public BackendTransport {
 public:
  HttpBackendTransport(std::shared_ptr<IoThread> io, ServerAddress address,
                       std::chrono::seconds timeout = std::chrono::seconds(15));
  ~HttpBackendTransport() override;

  void post(const std::string& path, const std::string& ticket, std::string body,
            std::function<void(BackendReply)> done) override;
  // `target` is path and query; `bearer` empty: no Authorization header.
  void get(const std::string& target, const std::string& bearer,
           std::function<void(BackendReply)> done);

  struct Client;  // lives on the network thread
 private:
  std::shared_ptr<IoThread> io_;
  std::shared_ptr<Client> client_;
};

}  // namespace zx::services
