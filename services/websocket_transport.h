#pragma once
// Transport over a WebSocket (binary messages) on the shared network thread: connect, read
// loop, a write queue that batches whatever piles up during a write into the next one, ping
// keep-alive and the server's close reason.

#include <chrono>
#include <memory>
#include <string>

#include "services/io_thread.h"
#include "services/transport.h"
#include "services/url.h"

namespace zx::services {

struct WebSocketOptions {
  std::chrono::seconds connectTimeout{10};
  // Silence after which the client pings; twice that without an answer counts as lost.
  std::chrono::seconds idleTimeout{20};
  std::size_t maxMessageBytes = 4u << 20;  // largest message accepted from the server
  // Frames queued during a write go out together, up to this many bytes per message (the
  // server refuses messages over 64 KiB by default).
  std::size_t maxBatchBytes = 32u << 10;
};

class WebSocketTransport final : public Transport {
 public:
  WebSocketTransport(std::shared_ptr<IoThread> io, ServerAddress address, std::string path,
                     WebSocketOptions options = {});
  ~WebSocketTransport() override;

  void open(TransportEvents events) override;
  void send(Bytes message) override;
  void flush() override {}  // every write starts as soon as the previous one ends
  void close() override;

  struct Session;  // lives on the network thread, kept alive by its pending operations
 private:
  std::shared_ptr<IoThread> io_;
  ServerAddress address_;
  std::string path_;
  WebSocketOptions options_;
  std::shared_ptr<Session> session_;
};

}  // namespace zx::services
