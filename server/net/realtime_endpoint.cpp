/*
 * Splits what a connection sends to the room service between two paths, and builds each service's
 * Error frame from a shared fault. Leading event bytes go straight to the room's lane while
 * nothing of the connection waits at the gate. The rest goes through the gate, together with the
 * route's backlog.
 */
#include "server/net/realtime_endpoint.h"

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"

namespace zx::server::net {

namespace {
// The room and chat protocols name the same network faults in their own error enumerations.
template <class Errc>
Errc errcOf(NetFault fault) {
  switch (fault) {
    case NetFault::RateLimited:
      return Errc::RateLimited;
    case NetFault::ProtocolError:
      return Errc::ProtocolError;
    case NetFault::ServerShutdown:
      return Errc::ServerShutdown;
    case NetFault::InvalidRequest:
      break;
  }
  return Errc::InvalidRequest;
}
}  // namespace

void RoomEndpoint::receiveBytes(ConnectionId id, std::span<const std::uint8_t> bytes,
                                EventRoute& route) {
  // An event that overtook bytes still held by the gate would be handled out of the order
  // received.
  if (route.backlog()->empty()) {
    if (auto lane = route.lane()) {
      // Of 120 bytes with 90 in leading events, 90 go to the lane and 30 to the gate.
      const std::size_t events = RoomService::leadingEvents(bytes);
      if (events > 0) lane->relayEvents(id, bytes.first(events));
      bytes = bytes.subspan(events);
      if (bytes.empty()) return;
    }
  }
  route.backlog()->unhandled.fetch_add(1, std::memory_order_relaxed);
  gate_.receiveBytes(id, bytes, route.backlog());
}

protocol::SharedFrame RoomEndpoint::errorFrame(NetFault fault, const std::string& message,
                                               bool closing) const {
  using protocol::room::Errc;
  return protocol::room::encodeShared(protocol::room::Error{errcOf<Errc>(fault), message, closing});
}

protocol::SharedFrame ChatEndpoint::errorFrame(NetFault fault, const std::string& message,
                                               bool closing) const {
  using protocol::chat::Errc;
  return protocol::chat::encodeShared(protocol::chat::Error{errcOf<Errc>(fault), message, closing});
}

}  // namespace zx::server::net
