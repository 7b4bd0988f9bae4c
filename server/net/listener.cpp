/*
 * Runs an accept loop with one accept outstanding at a time: each completion leads either to the
 * next accept or, after an error, to a timer that resumes the loop. Accept handlers run on the
 * listener's own io_context, while the accepted socket and its session belong to a network thread
 * picked in turn. Call open() successfully before start(), and hold the listener in a shared_ptr,
 * since pending handlers keep it alive through shared_from_this. stop() ends the loop by closing
 * the acceptor, which the handlers check.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <spdlog/spdlog.h>

#include "server/net/http_session.h"

namespace zx::server::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
constexpr auto kFailureLogEvery = std::chrono::seconds(1);
}  // namespace

Listener::Listener(NetContext& context, asio::io_context& ioc, bool admin)
    : context_(context), admin_(admin), acceptor_(ioc), retry_(ioc) {}

// Each step runs only if the one before succeeded, so ec holds the first failure. Only literal
// addresses parse: "localhost" gives "not an IP address: localhost".
std::string Listener::open(const std::string& address, std::uint16_t port) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) return "not an IP address: " + address;
  tcp::endpoint endpoint(ip, port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
  return {};
}

// After binding port 0 this is the port the system picked; it is 0 when the acceptor has no local
// endpoint.
std::uint16_t Listener::port() const {
  boost::system::error_code ec;
  return acceptor_.local_endpoint(ec).port();
}

void Listener::start() { acceptNext(); }

void Listener::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

void Listener::acceptNext() {
  // With three threads the picks go 0, 1, 2, 0 and so on. The thread list must be filled before
  // start(), as an empty one would divide by zero.
  NetThread& thread = *context_.threads[next_++ % context_.threads.size()];
  acceptor_.async_accept(thread.ioc, [self = shared_from_this(), &thread](
                                         boost::system::error_code ec, tcp::socket socket) {
    self->onAccept(ec, std::move(socket), thread);
  });
}

void Listener::onAccept(boost::system::error_code ec, tcp::socket socket, NetThread& thread) {
  // An accept may have completed just before stop() closed the acceptor; its error code is then
  // clean, so the open check ends the loop.
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec) return retryLater(ec);
  boost::system::error_code peerError;
  const auto peer = socket.remote_endpoint(peerError);
  // The peer can be gone before its address is read. That is no shortage of descriptors, so the
  // next accept follows without a wait.
  if (peerError) return acceptNext();
  socket.set_option(tcp::no_delay(true), peerError);
  // Whatever happens to this connection, the listener accepts the next one.
  try {
    admit(std::move(socket), peer.address().to_string(), thread);
  } catch (const std::exception& e) {
    ++context_.stats.handlerFaults;
    spdlog::error("event=accept_fault peer={} error=\"{}\"", peer.address().to_string(), e.what());
  }
  acceptNext();
}

void Listener::admit(tcp::socket socket, const std::string& address, NetThread& thread) {
  IpSlot slot(nullptr, address);
  // A trusted proxy carries many players; each upgrade behind it is counted for its player.
  if (!context_.proxies.trusts(address) && !context_.limiter.tryAcquire(address, slot)) {
    ++context_.stats.rejectedPerIp;
    spdlog::warn("event=conn_refused reason=per_ip_limit peer={} limit={}", address,
                 context_.settings.maxConnPerIp);
    return refuse(std::move(socket));
  }
  auto session =
      std::make_shared<HttpSession>(std::move(socket), context_, thread, std::move(slot), admin_);
  // The session starts on its own network thread, not on the listener's; the posted handler keeps
  // it alive until then.
  asio::post(thread.ioc, [session] { session->start(); });
}

void Listener::retryLater(boost::system::error_code ec) {
  ++failuresSinceLog_;
  const auto now = std::chrono::steady_clock::now();
  // The first failure is logged at once. With a retry every 100 ms, a later line in a long run of
  // failures covers up to ten of them.
  if (lastFailureLog_ == std::chrono::steady_clock::time_point{} ||
      now - lastFailureLog_ >= kFailureLogEvery) {
    spdlog::warn("event=accept_failed error=\"{}\" failures={} retry_ms={}", ec.message(),
                 failuresSinceLog_, kAcceptRetry.count());
    failuresSinceLog_ = 0;
    lastFailureLog_ = now;
  }
  retry_.expires_after(kAcceptRetry);
  retry_.async_wait([self = shared_from_this()](boost::system::error_code waitError) {
    if (!waitError && self->acceptor_.is_open()) self->acceptNext();
  });
}

void Listener::refuse(tcp::socket socket) {
  // Static because the buffer must outlive the asynchronous write. Content-Length is the exact
  // byte count of the JSON, so change the two together.
  static const std::string response =
      "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\nConnection: close\r\n"
      "Content-Length: 74\r\n\r\n"
      R"({"error":"RateLimited","message":"too many connections from this address"})";
  // The completion handler holds the only lasting reference to the socket, which keeps it open
  // until the write ends.
  auto s = std::make_shared<tcp::socket>(std::move(socket));
  asio::async_write(*s, asio::buffer(response), [s](boost::system::error_code, std::size_t) {
    boost::system::error_code ignored;
    s->shutdown(tcp::socket::shutdown_both, ignored);
    s->close(ignored);
  });
}

}  // namespace zx::server::net
