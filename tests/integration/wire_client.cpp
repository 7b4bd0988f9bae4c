/*
 * Blocking HTTP and WebSocket clients for tests against a server on the local machine, built on
 * Boost.Asio and Beast. Each client owns an io_context that turns only inside its calls, so
 * handlers run on the caller's thread and nothing moves between calls. Operations are started
 * asynchronously merely to put a time limit on them. WebSocket messages are decoded into queues,
 * from which the room and chat readers take one message at a time. The player helpers at the end
 * chain these parts: log in, fetch a token, open the socket, then wait for the server's greeting.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "tests/integration/wire_client.h"

#include <array>
#include <cstdlib>
#include <functional>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"

namespace zx::itest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Runs the io_context until `done` or the deadline.
void runUntil(asio::io_context& ioc, const std::function<bool()>& done,
              std::chrono::steady_clock::time_point deadline) {
  // A context that ran out of work stays stopped, and run_one_until would then return 0 at once
  // without running anything.
  ioc.restart();
  // Handlers run one at a time so that the condition is looked at after each. A result of 0 means
  // that the deadline passed or that no work was left; the restart makes the context usable again
  // for the next turn.
  while (!done() && std::chrono::steady_clock::now() < deadline)
    if (ioc.run_one_until(deadline) == 0) ioc.restart();
}

// Runs one async operation for at most `limit`; cancels it after that.
template <class Start, class Cancel>
error_code runFor(asio::io_context& ioc, std::chrono::milliseconds limit, Start start,
                  Cancel cancel) {
  // Shared with the handler, because a handler that is still pending after the grace period below
  // may outlive this call.
  auto result = std::make_shared<std::optional<error_code>>();
  // The trailing pack swallows extra arguments such as the byte count, so one handler fits
  // connects, handshakes, reads and writes.
  start([result](error_code ec, auto&&...) { *result = ec; });
  runUntil(
      ioc, [&] { return result->has_value(); }, std::chrono::steady_clock::now() + limit);
  if (!*result) {
    // Cancelling only makes the operation finish with an error. The context has to turn for up to
    // another second so that the handler runs while the caller's buffers still exist.
    cancel();
    runUntil(
        ioc, [&] { return result->has_value(); },
        std::chrono::steady_clock::now() + std::chrono::seconds(1));
    // Returned even if the operation ended during that second, so callers can tell a time-out from
    // other errors.
    return asio::error::timed_out;
  }
  return **result;
}

}  // namespace

// ---- HTTP ----

struct HttpClient::Impl {
  std::uint16_t port;
  std::string localAddress;
  // Declared before the socket, and so destroyed after it: a socket must not outlive its context.
  asio::io_context ioc;
  std::optional<tcp::socket> socket;
  // May hold bytes read beyond the end of one response, so it is kept between requests on a
  // connection and cleared for a new one.
  beast::flat_buffer buffer;

  bool ensureConnected() {
    // is_open only says that this side has not closed the socket. A connection dropped by the
    // server is noticed in request, which then tries again.
    if (socket && socket->is_open()) return true;
    socket.emplace(ioc);
    buffer.clear();
    // Binding before the connect makes the server see this address as the peer; port 0 lets the
    // system choose a free one.
    if (!localAddress.empty()) {
      boost::system::error_code ec;
      socket->open(tcp::v4(), ec);
      if (!ec) socket->bind(tcp::endpoint(asio::ip::make_address(localAddress), 0), ec);
      if (ec) {
        socket.reset();
        return false;
      }
    }
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    auto ec = runFor(
        ioc, kIoTimeout, [&](auto h) { socket->async_connect(endpoint, h); },
        [&] { socket->close(); });
    if (ec) socket.reset();
    return !ec;
  }
};

HttpClient::HttpClient(std::uint16_t port) : impl_(std::make_unique<Impl>()) { impl_->port = port; }
HttpClient::HttpClient(std::uint16_t port, const std::string& localAddress) : HttpClient(port) {
  impl_->localAddress = localAddress;
}
HttpClient::~HttpClient() = default;

HttpResult HttpClient::post(const std::string& path, const nlohmann::json& body,
                            const std::string& ticket) {
  // An empty ticket leaves out the authorization field, as request skips it when the value is
  // empty.
  return request("POST", path, body.dump(), ticket.empty() ? "" : "Bearer " + ticket);
}

HttpResult HttpClient::request(const std::string& method, const std::string& path,
                               const std::string& body, const std::string& authorization) {
  // Returned untouched when no response could be had.
  HttpResult result;
  for (int attempt = 0; attempt < 2;
       ++attempt) {  // once more on a keep-alive connection the server closed
    if (!impl_->ensureConnected()) return result;
    http::request<http::string_body> req(http::string_to_verb(method), path, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!authorization.empty()) req.set(http::field::authorization, authorization);
    req.body() = body;
    // Sets the content length from the body, so it must come after the body is assigned.
    req.prepare_payload();
    auto& sock = *impl_->socket;
    auto ec = runFor(
        impl_->ioc, kIoTimeout, [&](auto h) { http::async_write(sock, req, h); },
        [&] { sock.close(); });
    http::response<http::string_body> res;
    if (!ec)
      ec = runFor(
          impl_->ioc, kIoTimeout, [&](auto h) { http::async_read(sock, impl_->buffer, res, h); },
          [&] { sock.close(); });
    if (ec) {
      impl_->socket.reset();
      // A time-out ends the call, while other errors get the second attempt on a fresh socket.
      // That includes a failure after the write, so the server may see the same request twice.
      if (ec == asio::error::timed_out) return result;
      continue;
    }
    result.status = res.result_int();
    result.raw = res.body();
    // The last argument turns off exceptions: a body that is not JSON gives a discarded value, and
    // the text can still be read in raw.
    result.body = nlohmann::json::parse(result.raw, nullptr, false);
    // When the response ends the connection, the socket is dropped now, which spares the next
    // request a failed first attempt.
    if (!res.keep_alive()) impl_->socket.reset();
    return result;
  }
  return result;
}

std::string rawHttpExchange(std::uint16_t port, const std::string& bytes,
                            std::chrono::milliseconds limit) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  // Taken before the connect, so connecting and exchanging share one limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  if (runFor(
          ioc, limit, [&](auto h) { socket.async_connect(endpoint, h); }, [&] { socket.close(); }))
    return {};
  std::string received;
  std::array<char, 4096> chunk{};
  bool reading = true;
  // Each completed read starts the next until an error, which includes the server closing the
  // connection. The captured locals stay valid because handlers run only inside runUntil below.
  std::function<void()> readMore = [&] {
    socket.async_read_some(asio::buffer(chunk), [&](error_code ec, std::size_t n) {
      received.append(chunk.data(), n);
      if (ec)
        reading = false;
      else
        readMore();
    });
  };
  // Reading starts before the write, so an answer sent before the whole request has gone out is
  // collected too. The result of the write is ignored: what counts is what came back.
  readMore();
  asio::async_write(socket, asio::buffer(bytes), [](error_code, std::size_t) {});
  runUntil(
      ioc, [&] { return !reading; }, deadline);
  // Holds whatever arrived by the deadline, even an incomplete reply.
  return received;
}

int statusOf(const std::string& raw) {
  // "HTTP/1.1 " is 9 characters and the code 3 more, hence the minimum of 12. "HTTP/1.1 404 Not
  // Found" gives 404; any other start gives 0.
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || raw.size() < 12) return 0;
  return std::atoi(raw.substr(9, 3).c_str());
}

// ---- WebSocket ----

struct WsClient::Impl {
  asio::io_context ioc;
  std::optional<websocket::stream<tcp::socket>> ws;
  beast::flat_buffer buffer;
  // A read stays outstanding across time-outs: cancelling a WebSocket read would break the stream.
  bool reading = false;
  // The outstanding read's handler holds this same object, so its outcome is kept even if it
  // arrives during a later call.
  std::shared_ptr<std::optional<error_code>> readResult;
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() = default;

bool WsClient::connect(std::uint16_t port, const std::string& path) {
  // The queues, closed_ and the reading flag are not reset here, so one object serves one
  // connection.
  impl_->ws.emplace(impl_->ioc);
  auto& ws = *impl_->ws;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  auto ec = runFor(
      impl_->ioc, kIoTimeout, [&](auto h) { ws.next_layer().async_connect(endpoint, h); },
      [&] { ws.next_layer().close(); });
  if (ec) return false;
  // Sends small frames at once instead of letting TCP hold them back to join them with later ones.
  ws.next_layer().set_option(tcp::no_delay(true));
  ec = runFor(
      impl_->ioc, kIoTimeout, [&](auto h) { ws.async_handshake("127.0.0.1", path, h); },
      [&] { ws.next_layer().close(); });
  if (ec) return false;
  ws.binary(true);
  // Beast calls this while a read is being processed, so pings are noted only when a read is
  // outstanding and the context turns.
  ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::ping) pings_.push_back(std::chrono::steady_clock::now());
  });
  return true;
}

bool WsClient::sendBytes(const std::vector<std::uint8_t>& bytes) {
  auto& ws = *impl_->ws;
  ws.binary(true);
  // The context is shared with an outstanding read, which may finish while this write is awaited;
  // readMessage picks up its result later. A write that times out closes the socket, and the
  // connection is then lost.
  return !runFor(
      impl_->ioc, kIoTimeout, [&](auto h) { ws.async_write(asio::buffer(bytes), h); },
      [&] { ws.next_layer().close(); });
}

bool WsClient::sendText(const std::string& text) {
  auto& ws = *impl_->ws;
  ws.text(true);
  auto ec = runFor(
      impl_->ioc, kIoTimeout, [&](auto h) { ws.async_write(asio::buffer(text), h); },
      [&] { ws.next_layer().close(); });
  // The text setting stays on the stream, so it is put back for later sends.
  ws.binary(true);
  return !ec;
}

bool WsClient::send(const protocol::room::ClientMessage& message) {
  return sendBytes(protocol::room::encodeFrame(message));
}
bool WsClient::sendTogether(const std::vector<protocol::room::ClientMessage>& messages) {
  std::vector<std::uint8_t> bytes;
  // All frames go into one buffer and leave as a single WebSocket message.
  for (const auto& m : messages) protocol::room::appendFrame(bytes, m);
  return sendBytes(bytes);
}
bool WsClient::send(const protocol::chat::ClientMessage& message) {
  return sendBytes(protocol::chat::encodeFrame(message));
}

std::chrono::milliseconds WsClient::remaining(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Never negative, so a passed deadline becomes a limit of zero. Fractions are cut: 0.4 ms left
  // also gives 0.
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

bool WsClient::readMessage(std::chrono::milliseconds limit, std::vector<std::uint8_t>& out) {
  if (closed_.closed || !impl_->ws) return false;
  auto& ws = *impl_->ws;
  // The buffer belongs to the read in progress, so it may be cleared only when a new read starts.
  // A call after a time-out joins the old read instead of starting a second one, which Beast does
  // not allow.
  if (!impl_->reading) {
    impl_->buffer.clear();
    impl_->reading = true;
    impl_->readResult = std::make_shared<std::optional<error_code>>();
    ws.async_read(impl_->buffer, [r = impl_->readResult](error_code ec, std::size_t) { *r = ec; });
  }
  auto result = impl_->readResult;
  runUntil(
      impl_->ioc, [&] { return result->has_value(); }, std::chrono::steady_clock::now() + limit);
  if (!*result) return false;  // time-out; the read goes on
  impl_->reading = false;
  // Every read error counts as the end of the connection. The code and reason come from the
  // server's close frame, if it sent one.
  if (**result) {
    closed_.closed = true;
    closed_.code = ws.reason().code;
    closed_.reason = std::string(ws.reason().reason.c_str());
    return false;
  }
  auto data = impl_->buffer.cdata();
  // A flat buffer is one contiguous block, so a single pointer range covers the whole message.
  const auto* p = static_cast<const std::uint8_t*>(data.data());
  out.assign(p, p + data.size());
  return true;
}

std::optional<protocol::room::ServerMessage> WsClient::nextRoom(std::chrono::milliseconds limit) {
  // One WebSocket message can carry several frames; the extra ones wait here and are handed out
  // without touching the network or the limit.
  if (roomQueue_.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!readMessage(limit, bytes)) return std::nullopt;
    std::vector<protocol::room::ServerMessage> out;
    // A decoding error gives the same empty result as a time-out or a closed connection.
    if (protocol::room::decodeServerFrames(bytes, out)) return std::nullopt;
    roomQueue_.insert(roomQueue_.end(), out.begin(), out.end());
  }
  auto m = std::move(roomQueue_.front());
  roomQueue_.pop_front();
  return m;
}

std::optional<protocol::chat::ServerMessage> WsClient::nextChat(std::chrono::milliseconds limit) {
  // Works like nextRoom but with a queue of its own, as the two protocols decode to different
  // types.
  if (chatQueue_.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!readMessage(limit, bytes)) return std::nullopt;
    std::vector<protocol::chat::ServerMessage> out;
    if (protocol::chat::decodeServerFrames(bytes, out)) return std::nullopt;
    chatQueue_.insert(chatQueue_.end(), out.begin(), out.end());
  }
  auto m = std::move(chatQueue_.front());
  chatQueue_.pop_front();
  return m;
}

WsClosed WsClient::waitClosed(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::uint8_t> ignored;
  // The close shows up only as a failed read, so messages still on their way are read and thrown
  // away. They do not reach the room or chat queue.
  while (!closed_.closed && std::chrono::steady_clock::now() < deadline)
    readMessage(remaining(deadline), ignored);
  return closed_;
}

void WsClient::abort() {
  if (!impl_->ws) return;
  auto& sock = impl_->ws->next_layer();
  error_code ignored;
  // A linger time of zero makes the close reset the connection, without the WebSocket closing
  // handshake or TCP's orderly end.
  sock.set_option(asio::socket_base::linger(true, 0), ignored);
  sock.close(ignored);
  // Set by hand, since no read will report this close; readMessage then returns at once.
  closed_.closed = true;
}

// ---- players ----

std::optional<Player> loginPlayer(std::uint16_t port, const std::string& customId) {
  HttpClient http(port);
  // The login yields a session ticket, and the ticket as bearer authorization yields the realtime
  // token. Both requests can use the same connection.
  auto login = http.post("/v1/login/custom-id", {{"customId", customId}});
  if (login.status != 200) return std::nullopt;
  Player p;
  // A missing key gives an empty string and not a failure, so a caller may receive a Player with
  // empty fields.
  p.playerId = login.body.value("playerId", "");
  p.ticket = login.body.value("sessionTicket", "");
  auto token = http.post("/v1/realtime-token", {{"appId", kAppId}}, p.ticket);
  if (token.status != 200) return std::nullopt;
  p.token = token.body.value("token", "");
  return p;
}

protocol::room::Connect roomConnect(const Player& player) {
  return protocol::room::Connect{kAppId, "1.4", player.playerId, player.playerId, player.token};
}

std::unique_ptr<WsClient> connectRoom(std::uint16_t port, const Player& player) {
  auto ws = std::make_unique<WsClient>();
  // The Connect message must be the first one sent. The socket is handed out only once the server
  // has answered with Connected, so callers can send at once.
  if (!ws->connect(port, "/v1/room") || !ws->send(roomConnect(player))) return nullptr;
  if (!ws->waitRoom<protocol::room::Connected>()) return nullptr;
  return ws;
}

std::unique_ptr<WsClient> connectChat(std::uint16_t port, const Player& player) {
  auto ws = std::make_unique<WsClient>();
  if (!ws->connect(port, "/v1/chat")) return nullptr;
  if (!ws->send(
          protocol::chat::Connect{kAppId, "1.4", player.playerId, player.playerId, player.token}))
    return nullptr;
  if (!ws->waitChat<protocol::chat::Connected>()) return nullptr;
  return ws;
}

}  // namespace zx::itest
