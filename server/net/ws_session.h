#pragma once
// One WebSocket connection of the room or chat service.
//
// Reads: one message at a time, rate-limited, handed to the core as raw bytes.
// Writes: frames from the core are queued as shared pointers (one encoded broadcast frame is
// shared by every recipient; nothing is copied or allocated per delivery) and everything
// queued while a write is in flight goes out as one WebSocket message in one gather write.
// Liveness: Beast pings after half the idle time-out and drops a peer silent for all of it.
// Every async operation holds the session alive through shared_from_this().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "server/net/connection_limiter.h"
#include "server/net/net_context.h"
#include "server/net/rate_limiter.h"

namespace zx::server::net {

class WsSession final : public std::enable_shared_from_this<WsSession>, public Outbox, public Closable {
 public:
  WsSession(boost::asio::ip::tcp::socket socket, RealtimeEndpoint& endpoint, NetContext& context, IpSlot slot);
  ~WsSession() override;

  // Completes the upgrade the HTTP session has read.
  void start(boost::beast::http::request<boost::beast::http::string_body> request);

  void send(const protocol::SharedFrame& frame) override;
  void close(const std::string& reason) override;
  void shutdownNow() override;

 private:
  void onAccept(boost::beast::error_code ec);
  void readNext();
  void onRead(boost::beast::error_code ec);
  void deliver(std::span<const std::uint8_t> bytes);
  void flush();
  void onWrite(boost::beast::error_code ec);
  void finish();
  // The net layer ends the connection itself: tell the peer why, leave the core, close.
  void dropWithError(NetFault fault, const std::string& message);
  void leaveCore();
  void abort();
  std::size_t& counter();

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  RealtimeEndpoint& endpoint_;
  NetContext& context_;
  IpSlot slot_;
  RateLimiter limiter_;
  boost::beast::flat_buffer in_;
  std::vector<protocol::SharedFrame> queue_;
  std::vector<protocol::SharedFrame> inflight_;
  std::vector<boost::asio::const_buffer> buffers_;
  std::size_t queuedBytes_ = 0;
  std::string closeReason_;
  std::uint16_t closeCode_ = 1008;  // policy violation; 1001 at shutdown
  ConnectionId id_ = 0;
  std::uint64_t trackKey_ = 0;
  bool inCore_ = false;    // the core knows this connection
  bool writing_ = false;
  bool closing_ = false;   // flush what is queued, then close
  bool closed_ = false;    // no more writes of any kind
};

}  // namespace zx::server::net
