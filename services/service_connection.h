#pragma once
// One client's current connection to a realtime service (see service_client.h):
// makes a fresh transport per connect and hands every transport event to the device's frame,
// dropping the events of connections that have since been closed or replaced.

#include <functional>
#include <memory>
#include <string>

#include "services/device_link.h"
#include "services/transport.h"

namespace zx::services {

class ServiceConnection {
 public:
  // Run on the device's thread, only for the connection that is current.
  struct Handlers {
    std::function<void()> opened;
    std::function<void(const Bytes& message)> received;
    std::function<void(TransportClose reason, const std::string& detail)> closed;
  };

  ServiceConnection(std::shared_ptr<DeviceLink> link, TransportFactory factory);
  ~ServiceConnection();  // closes silently
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  // Closes any current connection (silently) and opens a new one, through `once` instead of
  // the client's own factory when given.
  void open(Handlers handlers, const TransportFactory& once = nullptr);
  void send(Bytes message);
  void flush();
  // Closes silently: no handler runs for this connection afterwards.
  void close();
  bool active() const { return transport_ != nullptr; }

 private:
  struct State {
    std::uint64_t generation = 0;
    Handlers handlers;
  };
  std::shared_ptr<DeviceLink> link_;
  TransportFactory factory_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::unique_ptr<Transport> transport_;
};

}  // namespace zx::services
