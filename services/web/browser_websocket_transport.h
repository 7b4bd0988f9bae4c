#pragma once
// A Transport over the browser's WebSocket (binary frames). Events come from the page's event
// loop, never from inside a call; what is sent before the socket opens waits for it.

#include <memory>
#include <string>

#include "services/transport.h"

namespace zx::services {

class BrowserWebSocketTransport final : public Transport {
 public:
  // `url`: "ws://host:port/v1/room" or "wss://...".
  explicit BrowserWebSocketTransport(std::string url);
  ~BrowserWebSocketTransport() override;
  void open(TransportEvents events) override;
  void send(Bytes message) override;
  void flush() override {}
  void close() override;

  struct Socket;

 private:
  std::string url_;
  std::shared_ptr<Socket> socket_;
};

}  // namespace zx::services
