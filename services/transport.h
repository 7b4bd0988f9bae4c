#pragma once
// A message pipe between one client and the server: WebSocket (websocket_transport.h) or the
// in-memory network (local/local_network.h). A message is one or more whole protocol frames.
//
// Events come from another thread or from the network's pump, never from inside a Transport
// call; a client hands them to its device through a DeviceLink. After close() (or once
// `closed` has been reported) no further events arrive.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zx::services {

using Bytes = std::vector<std::uint8_t>;

enum class TransportClose {
  ConnectFailed,   // never opened: the server could not be reached or refused the upgrade
  Lost,            // the connection broke or the peer stopped answering pings
  ClosedByServer,  // the server closed it in an orderly way
};
const char* toString(TransportClose reason);

struct TransportEvents {
  std::function<void()> opened;
  std::function<void(Bytes message)> received;
  std::function<void(TransportClose reason, const std::string& detail)> closed;
};

class Transport {
 public:
  virtual ~Transport() = default;  // closes, like close()
  // Starts connecting; `opened` or `closed(ConnectFailed)` follows.
  virtual void open(TransportEvents events) = 0;
  // Queues a message; messages go out in the order sent, queued ones once opened.
  virtual void send(Bytes message) = 0;
  // Pushes out whatever is queued without waiting for batching.
  virtual void flush() = 0;
  // Closes from this side; no event reports it.
  virtual void close() = 0;
};

// Makes a fresh transport for every connection attempt.
using TransportFactory = std::function<std::unique_ptr<Transport>()>;
// Makes a transport to another server address (ws://host:port), for a redirect; null when the
// address cannot be reached this way.
using AddressedTransports = std::function<std::unique_ptr<Transport>(const std::string& url)>;

}  // namespace zx::services
