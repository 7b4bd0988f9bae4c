#include "services/service_client.h"

#include <spdlog/spdlog.h>

namespace zx::services {

namespace {

DisconnectCause disconnectCauseOf(TransportClose reason) {
  switch (reason) {
    case TransportClose::ConnectFailed:
      return DisconnectCause::ConnectFailed;
    case TransportClose::Lost:
      return DisconnectCause::ConnectionLost;
    case TransportClose::ClosedByServer:
      return DisconnectCause::ServerClosed;
  }
  // Reached only for a value outside the enumerators; with no default label, compilers can still
  // warn about an unhandled new one.
  return DisconnectCause::ConnectionLost;
}

}  // namespace

ServiceClient::ServiceClient(Device& device, TransportFactory transports, const char* service)
    : device_(device),
      service_(service),
      link_(DeviceLink::create(device)),
      connection_(link_, std::move(transports)) {}

// Closes the connection directly instead of through close(): the subclass is already destroyed
// here, so drop() would end in a call to the pure virtual dropped().
ServiceClient::~ServiceClient() {
  link_->detach();
  connection_.close();
}

std::function<void()> ServiceClient::whileAlive(std::function<void()> fn) {
  // The weak pointer lets a queued call not prolong the client's life, while the locked one keeps
  // it alive as fn runs. In a constructor weak_from_this() is still empty, so a function wrapped
  // there would never run.
  return [weak = weak_from_this(), fn = std::move(fn)] {
    if (auto self = weak.lock()) fn();
  };
}

bool ServiceClient::open(const std::string& appId, const std::string& appVersion,
                         const AuthValues& auth, const TransportFactory& once) {
  if (phase_ != Phase::Disconnected) {
    spdlog::warn("{}: connect while already connected or connecting; ignored", service_);
    return false;
  }
  appId_ = appId;
  appVersion_ = appVersion;
  auth_ = auth;
  phase_ = Phase::Connecting;
  closingCause_.reset();
  ++epoch_;
  ServiceConnection::Handlers handlers;
  handlers.opened = whileAlive([this] { opened(); });
  handlers.received = [weak = weak_from_this()](const Bytes& message) {
    if (auto self = weak.lock()) self->received(message);
  };
  handlers.closed = [weak = weak_from_this()](TransportClose reason, const std::string& detail) {
    if (auto self = weak.lock()) self->closed(reason, detail);
  };
  connection_.open(std::move(handlers), once);
  return true;
}

void ServiceClient::reopen(const TransportFactory& once) {
  connection_.close();
  phase_ = Phase::Disconnected;
  const std::string appId = appId_, appVersion = appVersion_;
  const AuthValues auth = auth_;
  open(appId, appVersion, auth, once);
}

void ServiceClient::close() {
  if (phase_ != Phase::Disconnected) drop(DisconnectCause::ClientRequest);
}

void ServiceClient::drop(DisconnectCause cause) {
  // Closing first invalidates transport events already queued. Phase and epoch change before
  // dropped(), so the subclass sees a finished connection and could open a new one from there.
  connection_.close();
  phase_ = Phase::Disconnected;
  ++epoch_;
  dropped(cause);
}

void ServiceClient::closed(TransportClose reason, const std::string& detail) {
  // The server's stated reason wins over the transport's. After a closing error that refused the
  // login, a ClosedByServer event reports AuthenticationFailed, not ServerClosed.
  DisconnectCause cause = closingCause_.value_or(disconnectCauseOf(reason));
  spdlog::info("{}: connection closed ({}, {}): {}", service_, toString(reason), toString(cause),
               detail);
  drop(cause);
}

void ServiceClient::undecodable(protocol::DecodeError error) {
  spdlog::error("{}: undecodable frame from the server ({}); dropping the connection", service_,
                protocol::describe(error));
  drop(DisconnectCause::ConnectionLost);
}

// Only records the cause and logs; the connection ends when the transport reports its close. An
// error that is not closing leaves the cause untouched.
void ServiceClient::noteServerError(const char* description, bool closing, bool authRefused,
                                    const std::string& message) {
  if (closing)
    closingCause_ =
        authRefused ? DisconnectCause::AuthenticationFailed : DisconnectCause::ServerClosed;
  spdlog::warn("{}: server error {}{}: {}", service_, description, closing ? " (closing)" : "",
               message);
}

std::string ServiceClient::authParameter(const char* key) const {
  auto it = auth_.parameters.find(key);
  return it == auth_.parameters.end() ? std::string() : it->second;
}

}  // namespace zx::services
