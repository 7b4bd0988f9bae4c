#pragma once
// The subjects the nodes of a cluster speak over (NATS, nats_bus.h; in memory in the tests).

#include <functional>
#include <string>

namespace zx::server::cluster {

class MessageBus {
 public:
  using Handler = std::function<void(const std::string& subject, const std::string& body)>;
  virtual ~MessageBus() = default;
  // Sends `body` to every subscriber of `subject` on the other nodes (never back to this one).
  // Any thread; never blocks. False when the bus cannot take it (its connection is down).
  virtual bool publish(const std::string& subject, const std::string& body) = 0;
  // Calls `handler` for each message on `subject` (a trailing ".>" takes every subject below
  // it), on the bus's own threads. Before the first publish.
  virtual bool subscribe(const std::string& subject, Handler handler) = 0;
  // Whether the bus's connection is up.
  virtual bool connected() const = 0;
};

}  // namespace zx::server::cluster
