#include "services/service_connection.h"

#include <spdlog/spdlog.h>

namespace zx::services {

ServiceConnection::ServiceConnection(std::shared_ptr<DeviceLink> link, TransportFactory factory)
    : link_(std::move(link)), factory_(std::move(factory)) {}

ServiceConnection::~ServiceConnection() { close(); }

void ServiceConnection::open(Handlers handlers, const TransportFactory& once) {
  close();
  state_->handlers = std::move(handlers);
  const std::uint64_t generation = state_->generation;
  std::weak_ptr<State> weak = state_;
  auto link = link_;
  // Each event is re-checked on the device: the connection may have been replaced meanwhile.
  auto onDevice = [link, weak, generation](auto call) {
    link->post([weak, generation, call = std::move(call)]() mutable {
      auto state = weak.lock();
      if (!state || state->generation != generation) return;
      Handlers handlers = state->handlers;  // a handler may reopen and replace them
      call(handlers);
    });
  };
  TransportEvents events;
  events.opened = [onDevice] {
    onDevice([](Handlers& h) {
      if (h.opened) h.opened();
    });
  };
  events.received = [onDevice](Bytes message) {
    onDevice([m = std::move(message)](Handlers& h) {
      if (h.received) h.received(m);
    });
  };
  events.closed = [onDevice](TransportClose reason, const std::string& detail) {
    onDevice([reason, detail](Handlers& h) {
      if (h.closed) h.closed(reason, detail);
    });
  };
  const TransportFactory& factory = once ? once : factory_;
  transport_ = factory ? factory() : nullptr;
  if (!transport_) {
    spdlog::error("no transport to open a service connection with");
    events.closed(TransportClose::ConnectFailed, "no transport");
    return;
  }
  transport_->open(std::move(events));
}

void ServiceConnection::send(Bytes message) {
  if (transport_) transport_->send(std::move(message));
}

void ServiceConnection::flush() {
  if (transport_) transport_->flush();
}

void ServiceConnection::close() {
  // Advances even without a transport, which also cancels a queued "no transport" event.
  ++state_->generation;
  if (transport_) {
    transport_->close();
    transport_.reset();
  }
}

}  // namespace zx::services
