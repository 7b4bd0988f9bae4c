/*
 * Runs a WebSocket connection as a chain of asynchronous steps on one strand: resolve, connect,
 * handshake, then a read loop beside a write queue. The transport's methods only post work to that
 * strand, so the session's flags and queue need no lock. Events leave through a sink with its own
 * mutex, because close() silences it from the caller's thread. Each handler holds a shared pointer
 * to the session, which keeps it alive after the transport has let go. Messages sent without an
 * open() before them are dropped.
 */
#include "services/websocket_transport.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <mutex>

namespace zx::services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Where events go; silenced synchronously by close() so nothing is reported afterwards.
class EventSink {
 public:
  explicit EventSink(TransportEvents events) : events_(std::move(events)) {}
  void opened() {
    // The lock stays held during the callback, so a silence() on another thread waits for a
    // running event to return, and none starts after it.
    std::lock_guard lock(mutex_);
    if (live_ && events_.opened) events_.opened();
  }
  void received(Bytes message) {
    std::lock_guard lock(mutex_);
    if (live_ && events_.received) events_.received(std::move(message));
  }
  void closed(TransportClose reason, const std::string& detail) {
    std::lock_guard lock(mutex_);
    if (!live_) return;
    // Cleared before the callback, so a connection reports its end once and nothing after it.
    live_ = false;
    if (events_.closed) events_.closed(reason, detail);
  }
  void silence() {
    std::lock_guard lock(mutex_);
    live_ = false;
    // Frees whatever the callbacks captured now, since the session may live on for a while to
    // finish its writes.
    events_ = {};
  }

 private:
  std::mutex mutex_;
  TransportEvents events_;
  bool live_ = true;
};

}  // namespace

struct WebSocketTransport::Session : std::enable_shared_from_this<Session> {
  Session(asio::io_context& io, ServerAddress address, std::string path, WebSocketOptions options,
          std::shared_ptr<EventSink> sink)
      : strand(asio::make_strand(io)),
        resolver(strand),
        ws(strand),
        address(std::move(address)),
        path(std::move(path)),
        options(options),
        sink(std::move(sink)) {}

  asio::strand<asio::io_context::executor_type> strand;
  tcp::resolver resolver;
  websocket::stream<beast::tcp_stream> ws;
  ServerAddress address;
  std::string path;
  WebSocketOptions options;
  std::shared_ptr<EventSink> sink;
  beast::flat_buffer readBuffer;
  std::deque<Bytes> pending;  // batches waiting for the write in flight
  Bytes inflight;
  // opened is set by the handshake, writing while an async_write is out, closing by shutdown(),
  // and finished once the socket is closed or its closing has begun.
  bool opened = false, writing = false, closing = false, finished = false;

  void start() {
    resolver.async_resolve(
        address.host, address.port,
        [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
          self->onResolved(ec, std::move(results));
        });
  }

  void onResolved(beast::error_code ec, tcp::resolver::results_type results) {
    if (closing) return;
    if (ec) return fail(TransportClose::ConnectFailed, "resolve: " + ec.message());
    beast::get_lowest_layer(ws).expires_after(options.connectTimeout);
    beast::get_lowest_layer(ws).async_connect(
        results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
          self->onConnected(ec);
        });
  }

  void onConnected(beast::error_code ec) {
    if (closing) return;
    if (ec) return fail(TransportClose::ConnectFailed, "connect: " + ec.message());
    // The deadline set in onResolved() was for the TCP connect alone. It is lifted here because
    // the WebSocket stream brings its own timeouts, set below.
    beast::get_lowest_layer(ws).expires_never();
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options.connectTimeout;
    timeouts.idle_timeout = options.idleTimeout;
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    ws.read_message_max(options.maxMessageBytes);
    ws.binary(true);
    ws.async_handshake(
        address.host + ":" + address.port, address.pathPrefix + path,
        [self = shared_from_this()](beast::error_code ec) { self->onHandshake(ec); });
  }

  void onHandshake(beast::error_code ec) {
    if (closing) return;
    if (ec) return fail(TransportClose::ConnectFailed, "handshake: " + ec.message());
    opened = true;
    sink->opened();
    read();
    // Messages sent before the handshake ended were only queued, so the first write has to be
    // started here.
    if (!pending.empty()) write();
  }

  void read() {
    ws.async_read(readBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(beast::error_code ec) {
    if (closing) return;
    // The server sent a close frame. The detail is its code, then its text if there is one: code
    // 1001 with the text "restart" gives "1001 restart".
    if (ec == websocket::error::closed) {
      auto reason = ws.reason();
      return fail(TransportClose::ClosedByServer,
                  std::to_string(reason.code) +
                      (reason.reason.empty()
                           ? ""
                           : " " + std::string(reason.reason.data(), reason.reason.size())));
    }
    if (ec) return fail(TransportClose::Lost, "read: " + ec.message());
    auto data = readBuffer.cdata();
    const auto* begin = static_cast<const std::uint8_t*>(data.data());
    Bytes message(begin, begin + data.size());
    // async_read appends to the buffer, so without this the next message would begin with the
    // bytes of this one.
    readBuffer.consume(readBuffer.size());
    sink->received(std::move(message));
    read();
  }

  void enqueue(Bytes message) {
    if (finished) return;
    // Joins the message to the last waiting batch if the sum fits. With the default limit of 32768
    // bytes, 30000 waiting and 2000 new go out together, while 3000 new start another batch. A
    // single message over the limit is not split. Nothing marks the joints, so the receiver must
    // find the message borders in the bytes.
    if (!pending.empty() && pending.back().size() + message.size() <= options.maxBatchBytes)
      pending.back().insert(pending.back().end(), message.begin(), message.end());
    else
      pending.push_back(std::move(message));
    if (opened && !writing) write();
  }

  void write() {
    // The write refers to these bytes without copying them, so they stay in a member until
    // onWritten(). Callers make sure that something is pending and that no other write is out, as
    // the stream allows one at a time.
    inflight = std::move(pending.front());
    pending.pop_front();
    writing = true;
    ws.async_write(
        asio::buffer(inflight),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
  }

  void onWritten(beast::error_code ec) {
    writing = false;
    if (ec) return fail(TransportClose::Lost, "write: " + ec.message());
    if (!pending.empty()) return write();
    // Reached with an empty queue, so a close that was asked for during the writes happens after
    // the last batch.
    if (closing) closeSocket();
  }

  // From close(): what is queued still goes out, then an orderly close.
  void shutdown() {
    closing = true;
    // Without a finished handshake there is no WebSocket to close in order: the socket is shut at
    // once and queued messages are dropped. Handlers still to come return at their closing check.
    if (!opened) {
      resolver.cancel();
      beast::error_code ignored;
      beast::get_lowest_layer(ws).socket().close(ignored);
      finished = true;
      return;
    }
    if (!pending.empty() && !writing) return write();
    if (!writing) closeSocket();
  }

  void closeSocket() {
    if (finished) return;
    finished = true;
    ws.async_close(websocket::close_code::normal,
                   [self = shared_from_this()](beast::error_code) {});
  }

  void fail(TransportClose reason, const std::string& detail) {
    // A lost connection can fail both the read and the write; the first one reports and the second
    // stops here.
    if (finished) return;
    finished = true;
    spdlog::debug("websocket {}{}: {} ({})", address.host, path, toString(reason), detail);
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    sink->closed(reason, detail);
  }
};

WebSocketTransport::WebSocketTransport(std::shared_ptr<IoThread> io, ServerAddress address,
                                       std::string path, WebSocketOptions options)
    : io_(std::move(io)), address_(std::move(address)), path_(std::move(path)), options_(options) {}

WebSocketTransport::~WebSocketTransport() { close(); }

void WebSocketTransport::open(TransportEvents events) {
  // A second open() is ignored until close() has cleared the session.
  if (session_) return;
  auto sink = std::make_shared<EventSink>(std::move(events));
  session_ = std::make_shared<Session>(io_->context(), address_, path_, options_, sink);
  asio::post(session_->strand, [s = session_] { s->start(); });
}

void WebSocketTransport::send(Bytes message) {
  if (!session_) return;
  asio::post(session_->strand,
             [s = session_, m = std::move(message)]() mutable { s->enqueue(std::move(m)); });
}

void WebSocketTransport::close() {
  if (!session_) return;
  // Silenced before the shutdown is posted, so no event is delivered once close() has returned.
  session_->sink->silence();
  asio::post(session_->strand, [s = session_] { s->shutdown(); });
  session_.reset();
}

}  // namespace zx::services
