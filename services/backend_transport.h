#pragma once
// How the backend client reaches the backend: one POST of a JSON body to a route, answered
// with a status and a JSON body. Over HTTP (http_backend_transport.h) or the in-memory
// network (local/local_network.h). Requests of one transport are handled one after another, in the
// order posted, so a player's writes can never overtake each other.

#include <functional>
#include <string>

namespace zx::services {

struct BackendReply {
  int status = 0;  // HTTP status; 0: no answer (network failure), see `error`
  std::string body;
  std::string error;
};

class BackendTransport {
 public:
  virtual ~BackendTransport() = default;
  // `ticket` empty: no Authorization header. `done` runs once, on any thread.
  virtual void post(const std::string& path, const std::string& ticket, std::string body,
                    std::function<void(BackendReply)> done) = 0;
};

}  // namespace zx::services
