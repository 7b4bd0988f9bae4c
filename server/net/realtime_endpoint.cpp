#include "server/net/realtime_endpoint.h"

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"

namespace zx::server::net {

protocol::SharedFrame RoomEndpoint::errorFrame(NetFault fault, const std::string& message,
                                               bool closing) const {
  using protocol::room::Errc;
  Errc code = Errc::InvalidRequest;
  switch (fault) {
    case NetFault::RateLimited:
      code = Errc::RateLimited;
      break;
    case NetFault::ProtocolError:
      code = Errc::ProtocolError;
      break;
    case NetFault::ServerShutdown:
      code = Errc::ServerShutdown;
      break;
    case NetFault::InvalidRequest:
      code = Errc::InvalidRequest;
      break;
  }
  return protocol::room::encodeShared(protocol::room::Error{code, message, closing});
}

protocol::SharedFrame ChatEndpoint::errorFrame(NetFault fault, const std::string& message,
                                               bool closing) const {
  using protocol::chat::Errc;
  Errc code = Errc::InvalidRequest;
  switch (fault) {
    case NetFault::RateLimited:
      code = Errc::RateLimited;
      break;
    case NetFault::ProtocolError:
      code = Errc::ProtocolError;
      break;
    case NetFault::ServerShutdown:
      code = Errc::ServerShutdown;
      break;
    case NetFault::InvalidRequest:
      code = Errc::InvalidRequest;
      break;
  }
  return protocol::chat::encodeShared(protocol::chat::Error{code, message, closing});
}

}  // namespace zx::server::net
