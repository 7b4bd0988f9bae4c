#pragma once
// MessageBus over a NATS server or cluster (Debian's libnats): one connection that reconnects
// by itself for as long as the node runs, the node's own messages not echoed back to it.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "server/cluster/message_bus.h"

namespace zx::server::cluster {

class NatsBus final : public MessageBus {
 public:
  // `urls`: nats://host:port, several separated by commas. `name` shows in the server's
  // connection list. The bus, or why it could not connect.
  static std::variant<std::unique_ptr<NatsBus>, std::string> connect(const std::string& urls,
                                                                     const std::string& name);
  ~NatsBus() override;
  NatsBus(const NatsBus&) = delete;
  NatsBus& operator=(const NatsBus&) = delete;

  bool publish(const std::string& subject, const std::string& body) override;
  bool subscribe(const std::string& subject, Handler handler) override;
  bool connected() const override;
  // Waits up to `ms` for the server to have everything published so far.
  bool flush(int ms);

 private:
  struct Impl;
  explicit NatsBus(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::server::cluster
