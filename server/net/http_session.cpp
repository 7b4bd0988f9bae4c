/*
 * Drives a connection as a loop of asynchronous steps: a read completes, handle() picks an answer,
 * and the finished write either closes the socket or arms the next read. Only one request is in
 * progress at a time, so the client address, the CORS origin and the response can be plain
 * members. Each pending step holds a shared_ptr to the session, which therefore lives as long as
 * something is outstanding. Backend answers arrive on another thread and are posted back to the
 * stream's executor before they touch the session's response. An upgrade leaves the loop for good,
 * handing the socket and the address slot to a WsSession.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/http_session.h"

#include <algorithm>
#include <chrono>

#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "server/core/backend_router.h"
#include "server/net/guarded_routes.h"
#include "server/net/ws_session.h"

namespace zx::server::net {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {
// Restarted for each read and each write. On a keep-alive connection it also bounds the idle wait
// for the next request.
constexpr auto kReadTimeout = std::chrono::seconds(30);

// Built through the JSON library so that quotes and control characters in the message come out
// escaped.
std::string errorBody(const char* code, const std::string& message) {
  return nlohmann::json{{"error", code}, {"message", message}}.dump();
}
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, NetContext& context,
                         NetThread& thread, IpSlot slot, bool admin)
    : stream_(std::move(socket)),
      context_(context),
      thread_(thread),
      slot_(std::move(slot)),
      admin_(admin),
      buffer_(boundedReadBuffer()) {
  ++context_.stats.httpConnections;
}

// Uses context_, which must therefore outlive the session.
HttpSession::~HttpSession() {
  // Only an exception unwinding through the read (or the server's teardown) ends a session
  // with its read outstanding.
  if (reading_ && !context_.stopping)
    spdlog::warn("event=http_conn_failed peer={} reason=handler_fault", slot_.address());
  --context_.stats.httpConnections;
  context_.untrack(trackKey_);
}

void HttpSession::start() {
  // Done here and not in the constructor: weak_from_this() yields an empty pointer until a
  // shared_ptr owns the session.
  trackKey_ = context_.track(weak_from_this());
  readNext();
}

// Posted to the stream's executor, because the caller may be on another thread while handlers
// there use the stream.
void HttpSession::shutdownNow() {
  boost::asio::post(stream_.get_executor(), [self = shared_from_this()] {
    // Tested when the posted handler runs, not when it is queued: an upgrade in between has
    // already given the socket away.
    if (self->upgraded_) return;
    beast::error_code ignored;
    self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    self->stream_.close();
  });
}

// The direct form of shutdownNow(), for code already running on the stream's executor. A shutdown
// error is ignored because the peer may have gone first.
void HttpSession::closeSocket() {
  if (upgraded_) return;
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close();
}

void HttpSession::readNext() {
  // A Beast parser reads one message, so each request gets a new one and its limits are set again.
  // buffer_ is kept, since it may already hold the start of a pipelined next request.
  parser_.emplace();
  applyRequestLimits(*parser_, context_.settings.maxHttpBodyBytes);
  stream_.expires_after(kReadTimeout);
  reading_ = true;
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     // Cleared before anything can throw, so the destructor finds it set only when
                     // this handler never ran to this point.
                     self->reading_ = false;
                     self->onReadGuarded(ec);
                   });
}

// Covers what runs synchronously under the read handler. The backend callback and the write
// completion are separate handlers, outside this try block.
void HttpSession::onReadGuarded(beast::error_code ec) {
  try {
    onRead(ec);
  } catch (const std::exception& e) {
    ++context_.stats.handlerFaults;
    spdlog::error("event=http_conn_failed peer={} error=\"{}\"", slot_.address(), e.what());
    closeSocket();
  }
}

void HttpSession::onRead(beast::error_code ec) {
  if (ec) {
    auto refusal = refusalFor(ec, context_.settings.maxHttpBodyBytes);
    // Answered without keep-alive: the parser stopped inside a message, so where the next request
    // would begin is unknown.
    if (auto* r = std::get_if<ReadRefusal>(&refusal))
      return replyError(r->status, "InvalidRequest", r->message, false);
    return closeSocket();
  }
  handle(parser_->release());
}

// The order of the checks is part of the behaviour: each branch answers and returns, and a later
// one relies on the earlier ones having declined.
void HttpSession::handle(Request request) {
  // The whole target, query string included: "/health?x=1" does not equal "/health" in the
  // comparisons below. It is a copy because request is moved away further down.
  const std::string path(request.target());
  const bool keepAlive = request.keep_alive() && !context_.stopping;
  // Worked out per request, since a proxy may send several players' requests over one connection.
  client_ = context_.proxies.clientAddress(slot_.address(), forwardedFor(request));
  if (!admitOrigin(request, keepAlive)) return;
  // Ahead of all routing, so a preflight is answered whatever its path.
  if (request.method() == http::verb::options) return replyPreflight(keepAlive);
  // With an admin address, health is answered there only, and nothing else is.
  const bool servesHealth = admin_ || context_.settings.adminBind.empty();
  // Placed before the upgrade test, so an admin connection never becomes a WebSocket.
  if (admin_ && path != "/health")
    return replyError(404, "RouteNotFound", "this address serves GET /health only", false);
  if (beast::websocket::is_upgrade(request)) return upgrade(std::move(request));
  if (path == "/health" && !servesHealth)
    return replyError(404, "RouteNotFound", "no such route", keepAlive);
  if (path == "/health") {
    if (request.method() != http::verb::get)
      return replyError(405, "MethodNotAllowed", "use GET", keepAlive);
    return reply(200, context_.healthJson ? context_.healthJson() : "{}", keepAlive);
  }
  // Only a request without upgrade headers gets here; a real handshake went to upgrade() above.
  if (path == "/v1/room" || path == "/v1/chat")
    return replyError(426, "UpgradeRequired", "this endpoint speaks WebSocket", false);
  if (context_.devGraph && DevGraph::handles(path)) return serveDevGraph(request, keepAlive);
  // Paths under /v1/ are left out so that a GET there falls through to the JSON 404 or 405 below
  // instead of a file lookup.
  if (context_.webFiles && !path.starts_with("/v1/") &&
      (request.method() == http::verb::get || request.method() == http::verb::head))
    return serveStatic(request, keepAlive);
  if (!isBackendRoute(path)) return replyError(404, "RouteNotFound", "no such route", keepAlive);
  if (request.method() != http::verb::post)
    return replyError(405, "MethodNotAllowed", "use POST", keepAlive);
  if (context_.stopping)
    return replyError(503, "ServiceUnavailable", "server shutting down", false);
  submitBackend(std::move(request), keepAlive);
}

void HttpSession::submitBackend(Request request, bool keepAlive) {
  const auto& s = context_.settings;
  if (!context_.httpLimiter.admit(client_, std::chrono::steady_clock::now())) {
    ++context_.stats.httpRateLimited;
    spdlog::debug("event=http_rate_limited peer={}", client_);
    return reply(429,
                 errorBody("RateLimited", "over " + std::to_string(s.maxHttpPerSPerIp) +
                                              " backend requests per second from this address"),
                 false, 1);
  }
  // Bounds both the number and the bytes of waiting requests, counting this body too: with a limit
  // of 1000 bytes and 900 pending, a body of 100 passes and one of 101 is refused.
  if (context_.backend.pending() >= s.maxBackendQueue ||
      context_.backend.pendingBytes() + request.body().size() > s.maxBackendQueuedBytes) {
    ++context_.stats.backendFull;
    return replyError(503, "ServiceUnavailable", "backend busy, retry later", keepAlive);
  }
  std::string path(request.target());
  const GuardedRoute guarded = guardedRoute(path);
  // Comes after the rate and queue checks, so a request refused by those never takes a pass that
  // no answer would settle.
  auto admitted = admitGuarded(guarded, request.body());
  if (auto* wait = std::get_if<std::int64_t>(&admitted)) {
    ++context_.stats.loginsThrottled;
    spdlog::debug("event=login_throttled peer={} retry_after_s={}", client_, *wait);
    const std::string what = guarded == GuardedRoute::EmailLogin ? "too many failed logins"
                             : guarded == GuardedRoute::RecoveryMail
                                 ? "too many recovery e-mails today (from this address, to this "
                                   "mailbox or from this server)"
                                 : "too many failed attempts from this address";
    return reply(429, errorBody("RateLimited", what + ": retry in " + std::to_string(*wait) + " s"),
                 false, *wait);
  }
  auto pass = std::get<std::optional<LoginGuard::Pass>>(std::move(admitted));

  stream_.expires_never();  // the backend may take a while (password hashing); the reply bounds it
  auto executor = stream_.get_executor();
  // The authorization value is copied into a string because the field is a view into request,
  // which ends with this function. A missing header becomes an empty string.
  context_.backend.submit(
      std::move(path), std::string(request[http::field::authorization]), std::move(request.body()),
      [self = shared_from_this(), executor, keepAlive, guarded,
       pass = std::move(pass)](HttpReply result) mutable {
        // Settled before the reply is posted, so the outcome is recorded before the client can see
        // it and try again.
        self->settleGuarded(guarded, pass, result.status);
        // The session reference moves into the posted handler, so the response and the stream are
        // used on their own executor.
        boost::asio::post(
            executor, [self = std::move(self), keepAlive, result = std::move(result)]() mutable {
              self->reply(result.status, std::move(result.body), keepAlive);
            });
      });
}

// Answered here: checking a dev token is one HMAC, and the pictures are generated in microseconds.
void HttpSession::serveDevGraph(const Request& request, bool keepAlive) {
  if (request.method() != http::verb::get)
    return replyError(405, "MethodNotAllowed", "use GET", keepAlive);
  // Draws on the same per-address allowance as the backend routes.
  if (!context_.httpLimiter.admit(client_, std::chrono::steady_clock::now())) {
    ++context_.stats.httpRateLimited;
    return reply(429, errorBody("RateLimited", "too many requests from this address"), false, 1);
  }
  auto view = [](beast::string_view v) { return std::string_view(v.data(), v.size()); };
  auto out =
      context_.devGraph->get(view(request.target()), view(request[http::field::authorization]),
                             view(request[http::field::host]));
  reply(out.status, std::move(out.body), keepAlive, 0, out.contentType);
}

std::variant<std::optional<LoginGuard::Pass>, std::int64_t> HttpSession::admitGuarded(
    GuardedRoute route, const std::string& body) {
  const auto now = std::chrono::steady_clock::now();
  const std::string& address = client_;
  std::variant<LoginGuard::Pass, std::int64_t> admitted;
  switch (route) {
    case GuardedRoute::None:
      return std::nullopt;
    case GuardedRoute::RecoveryMail: {
      // The pass carries the mailbox to settleGuarded(); it is no login.
      LoginGuard::Pass mail{address, emailField(body)};
      // This only asks. The mail is counted in settleGuarded(), once the backend has answered 200.
      if (const auto wait = context_.recoveryMails.waitFor(address, mail.email, now); wait > 0)
        return wait;
      return std::optional<LoginGuard::Pass>(std::move(mail));
    }
    case GuardedRoute::EmailLogin:
      admitted = context_.logins.admit(address, emailField(body), now);
      break;
    case GuardedRoute::Register:
    case GuardedRoute::ResetPassword:
      admitted = context_.logins.admitAddress(address, now, emailField(body));
      break;
  }
  if (auto* wait = std::get_if<std::int64_t>(&admitted)) return *wait;
  return std::optional<LoginGuard::Pass>(std::move(std::get<LoginGuard::Pass>(admitted)));
}

void HttpSession::settleGuarded(GuardedRoute route, const std::optional<LoginGuard::Pass>& pass,
                                int status) {
  const auto now = std::chrono::steady_clock::now();
  if (route == GuardedRoute::RecoveryMail) {
    // A recovery request answered with anything but 200 uses up none of the allowance.
    if (pass && status == 200) context_.recoveryMails.count(pass->address, pass->email, now);
    return;
  }
  // Routes without a throttle carry no pass and have nothing to settle.
  if (pass) context_.logins.finish(*pass, verdictOf(route, status), now);
}

void HttpSession::upgrade(Request request) {
  const std::string path(request.target());
  RealtimeEndpoint* endpoint = nullptr;
  if (path == "/v1/room")
    endpoint = &context_.roomEndpoint;
  else if (path == "/v1/chat")
    endpoint = &context_.chatEndpoint;
  if (!endpoint)
    return replyError(404, "RouteNotFound", "WebSocket endpoints are /v1/room and /v1/chat", false);
  if (context_.stopping)
    return replyError(503, "ServiceUnavailable", "server shutting down", false);
  // Behind a trusted proxy the connection counts for its player from here on.
  if (context_.proxies.trusts(slot_.address())) {
    IpSlot counted;
    // Taken before the old slot is given up; on refusal slot_ still holds the proxy's address and
    // the connection closes after the 429.
    if (!context_.limiter.tryAcquire(client_, counted)) {
      ++context_.stats.rejectedPerIp;
      spdlog::warn("event=conn_refused reason=per_ip_limit peer={} limit={}", client_,
                   context_.settings.maxConnPerIp);
      return reply(429, errorBody("RateLimited", "too many connections from this address"), false);
    }
    slot_ = std::move(counted);
  }
  // From here on closeSocket() and shutdownNow() do nothing, as the socket belongs to the
  // WsSession.
  upgraded_ = true;
  stream_.expires_never();
  auto session = std::make_shared<WsSession>(stream_.release_socket(), *endpoint, context_, thread_,
                                             std::move(slot_));
  // The handshake request has already been read off the socket, so it is passed along. No step of
  // this session is pending any more, and it ends when the read handler lets go of it.
  session->start(std::move(request));
}

void HttpSession::replyError(int status, const char* code, const std::string& message,
                             bool keepAlive) {
  reply(status, errorBody(code, message), keepAlive);
}

void HttpSession::reply(int status, std::string body, bool keepAlive, std::int64_t retryAfterS,
                        std::string_view contentType) {
  // Held in a member because the asynchronous write refers to it until onWrite() runs.
  response_ = std::make_shared<Response>(static_cast<http::status>(status), 11);
  response_->set(http::field::server, "zandorix-server");
  response_->set(http::field::content_type,
                 beast::string_view(contentType.data(), contentType.size()));
  if (status == 405) response_->set(http::field::allow, "POST, GET");
  // Zero, the default, means no Retry-After header.
  if (retryAfterS > 0) response_->set(http::field::retry_after, std::to_string(retryAfterS));
  response_->keep_alive(keepAlive);
  response_->body() = std::move(body);
  // Derives Content-Length from the body, so it must follow the body's assignment.
  response_->prepare_payload();
  send(keepAlive);
}

void HttpSession::send(bool keepAlive) {
  if (!corsOrigin_.empty()) {
    response_->set(http::field::access_control_allow_origin, corsOrigin_);
    // Without this, a browser hides Retry-After from scripts of another origin.
    response_->set(http::field::access_control_expose_headers, "Retry-After");
    // Tells caches that the answer depends on the Origin header, so one origin's copy is not
    // served to another.
    response_->set(http::field::vary, "Origin");
  }
  // Also puts a deadline back after submitBackend() switched it off for the wait.
  stream_.expires_after(kReadTimeout);
  http::async_write(stream_, *response_,
                    [self = shared_from_this(), close = !keepAlive](
                        beast::error_code ec, std::size_t) { self->onWrite(ec, close); });
}

void HttpSession::onWrite(beast::error_code ec, bool close) {
  response_.reset();
  if (ec || close) return closeSocket();
  readNext();
}

}  // namespace zx::server::net
