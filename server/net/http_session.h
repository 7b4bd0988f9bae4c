#pragma once
// One HTTP connection: reads requests one at a time (keep-alive), answers GET /health
// itself, hands backend routes to the backend thread and writes the reply when it comes
// back, and turns a WebSocket upgrade on /v1/room or /v1/chat into a WsSession. With a web
// root it serves the browser client's files for the other GET targets.
// Every reply body but a file's is JSON; errors are {"error": "<code>", "message": "..."}.
// Pages of origins not allowed are refused; allowed other origins get CORS headers.
// Before a backend request is queued: the per-address request rate, the throttle of failed
// e-mail logins, and the size of the backend queue (requests and bytes).

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/net/connection_limiter.h"
#include "server/net/guarded_routes.h"
#include "server/net/http_request_reader.h"
#include "server/net/net_context.h"

namespace zx::server::net {

class HttpSession final : public std::enable_shared_from_this<HttpSession>, public Closable {
 public:
  // `admin`: a connection to the admin address, which serves GET /health only.
  HttpSession(boost::asio::ip::tcp::socket socket, NetContext& context, NetThread& thread,
              IpSlot slot, bool admin = false);
  ~HttpSession() override;
  void start();
  void shutdownNow() override;

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void readNext();
  // Catches what handling the request throws: that connection closes, the thread goes on.
  void onReadGuarded(boost::beast::error_code ec);
  void onRead(boost::beast::error_code ec);
  void handle(Request request);
  void submitBackend(Request request, bool keepAlive);
  void serveDevGraph(const Request& request, bool keepAlive);
  // For a guarded route (guarded_routes.h): the pass to settle once answered (none for
  // routes without one), or the seconds to wait when this address or the account must wait.
  std::variant<std::optional<LoginGuard::Pass>, std::int64_t> admitGuarded(GuardedRoute route,
                                                                           const std::string& body);
  // Runs on the backend thread with the reply's status.
  void settleGuarded(GuardedRoute route, const std::optional<LoginGuard::Pass>& pass, int status);
  void upgrade(Request request);
  // http_session_web.cpp: the browser's side.
  static std::string forwardedFor(const Request& request);  // every X-Forwarded-For, joined
  // False when the request came from a page whose origin is not allowed (then answered 403).
  bool admitOrigin(const Request& request, bool keepAlive);
  void replyPreflight(bool keepAlive);
  void serveStatic(const Request& request, bool keepAlive);
  void reply(int status, std::string body, bool keepAlive, std::int64_t retryAfterS = 0,
             std::string_view contentType = "application/json");
  void replyError(int status, const char* code, const std::string& message, bool keepAlive);
  // Writes response_, with the CORS headers when the request came from an allowed other origin.
  void send(bool keepAlive);
  void onWrite(boost::beast::error_code ec, bool close);
  void closeSocket();

  boost::beast::tcp_stream stream_;
  NetContext& context_;
  NetThread& thread_;
  IpSlot slot_;
  std::string client_;      // the request's client address: the peer, or behind a proxy its player
  std::string corsOrigin_;  // the request's Origin when it is an allowed other one
  const bool admin_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  std::shared_ptr<Response> response_;
  std::uint64_t trackKey_ = 0;
  bool upgraded_ = false;
  bool reading_ = false;  // a read is outstanding
};

}  // namespace zx::server::net
