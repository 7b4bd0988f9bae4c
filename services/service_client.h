#pragma once
// What the room and chat clients share: one connection to their service at a time, the
// credentials it was opened with, how far it got, and how it ends (a closing server error, a
// lost transport, an undecodable frame or a call of the client). A subclass speaks its
// protocol: the hello once the transport is open, the messages received, and what an ended
// connection means to its listeners.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/room.h"
#include "protocol/wire.h"
#include "services/device_link.h"
#include "services/service_connection.h"

namespace zx::services {

// Public only so that make_shared sees enable_shared_from_this; everything else is for the
// subclass.
class ServiceClient : public std::enable_shared_from_this<ServiceClient> {
 public:
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

 protected:
  enum class Phase { Disconnected, Connecting, Ready };

  // `service` names the client in log lines ("room", "chat").
  ServiceClient(Device& device, TransportFactory transports, const char* service);
  virtual ~ServiceClient();

  // Opens a connection with these credentials; false, with a log line, while one is open or
  // opening. `once`: through this factory instead of the client's own, this time.
  bool open(const std::string& appId, const std::string& appVersion, const AuthValues& auth,
            const TransportFactory& once = nullptr);
  // Ends the connection without telling anyone and opens another with the same credentials,
  // through `once` (null: the client's own factory).
  void reopen(const TransportFactory& once);
  // The server accepted the hello.
  void markReady() { phase_ = Phase::Ready; }
  // Ends the connection, if any, as the client's own choice.
  void close();
  // Ends the connection now; dropped(cause) follows at once.
  void drop(DisconnectCause cause);

  Phase phase() const { return phase_; }
  const AuthValues& auth() const { return auth_; }
  // The credentials of the last open(), to open again with them.
  const std::string& appId() const { return appId_; }
  const std::string& appVersion() const { return appVersion_; }
  Device& device() { return device_; }

  void sendFrame(std::vector<std::uint8_t> frame) { connection_.send(std::move(frame)); }
  void flush() { connection_.flush(); }

  // The protocol's Connect message for the credentials in force.
  template <class Connect>
  Connect hello() const {
    return Connect{appId_, appVersion_, auth_.userId, authParameter("username"),
                   authParameter("Token")};
  }

  // Hands the messages of one received buffer to `handle` in order, stopping once one of them
  // ends or replaces the connection; a buffer that did not decode to the end drops it.
  template <class Message, class Handle>
  void dispatch(const std::vector<Message>& messages, std::optional<protocol::DecodeError> error,
                Handle handle) {
    const std::uint64_t epoch = epoch_;
    for (const auto& m : messages) {
      handle(m);
      if (epoch_ != epoch) return;
    }
    if (error) undecodable(*error);
  }

  // A server Error frame: logged; a closing one decides the cause the close reports.
  template <class Error>
  void serverError(const Error& e) {
    using Errc = decltype(e.code);
    const bool refused = e.code == Errc::BadToken || e.code == Errc::NotAuthenticated;
    noteServerError(describe(e.code), e.closing, refused, e.message);
  }

  // fn wrapped to do nothing once this client is gone.
  std::function<void()> whileAlive(std::function<void()> fn);
  // Runs fn at the start of a later frame, if this client still lives.
  void later(std::function<void()> fn) { link_->post(whileAlive(std::move(fn))); }

  const char* service() const { return service_; }

 private:
  // The transport is open: send the hello.
  virtual void opened() = 0;
  virtual void received(const Bytes& message) = 0;
  // The connection just ended: forget what it held and tell the listeners on a later frame.
  virtual void dropped(DisconnectCause cause) = 0;

  void closed(TransportClose reason, const std::string& detail);
  void undecodable(protocol::DecodeError error);
  void noteServerError(const char* description, bool closing, bool authRefused,
                       const std::string& message);
  std::string authParameter(const char* key) const;

  Device& device_;
  const char* service_;
  std::shared_ptr<DeviceLink> link_;
  ServiceConnection connection_;

  Phase phase_ = Phase::Disconnected;
  std::uint64_t epoch_ = 0;  // bumped by every connect and drop, to stop a batch mid-way
  std::string appId_, appVersion_;
  AuthValues auth_;
  std::optional<DisconnectCause> closingCause_;  // from the server's closing Error frame
};

}  // namespace zx::services
