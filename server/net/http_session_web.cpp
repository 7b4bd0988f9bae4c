/*
 * Answers the browser-facing side of an HTTP session: cross-origin checks, CORS preflights and
 * files from the web root. admitOrigin records the request's cross-origin page in corsOrigin_,
 * which replyPreflight then reads, so the check has to run before the preflight reply. The replies
 * built here go into the shared response_ member and leave through send, which is told whether the
 * connection stays open.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <spdlog/spdlog.h>

#include "server/net/http_session.h"

namespace zx::server::net {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {
std::string_view viewOf(beast::string_view v) { return {v.data(), v.size()}; }
}  // namespace

// Joins repeated headers in the order received, so "a" followed by "b, c" gives "a,b, c". The
// result is empty when the header is absent.
std::string HttpSession::forwardedFor(const Request& request) {
  std::string joined;
  for (auto [it, end] = request.equal_range("X-Forwarded-For"); it != end; ++it) {
    if (!joined.empty()) joined += ',';
    joined += viewOf(it->value());
  }
  return joined;
}

bool HttpSession::admitOrigin(const Request& request, bool keepAlive) {
  const std::string_view origin = viewOf(request[http::field::origin]);
  const std::string_view host = viewOf(request[http::field::host]);
  // A kept-alive session handles several requests, so the origin of an earlier one must not carry
  // over to this reply.
  corsOrigin_.clear();
  if (context_.origins.isCrossOrigin(origin, host)) corsOrigin_ = origin;
  if (context_.origins.admits(origin, host)) return true;
  const bool upgrade = beast::websocket::is_upgrade(request);
  // Both strings come from the client and can be long; the cut at 200 characters bounds the log
  // line.
  spdlog::warn("event=origin_refused peer={} origin=\"{}\" target=\"{}\" upgrade={}", client_,
               origin.substr(0, 200), viewOf(request.target()).substr(0, 200), upgrade);
  // A refused WebSocket upgrade ends the connection even if the client asked to keep it.
  replyError(403, "OriginNotAllowed",
             "pages from " + std::string(origin.substr(0, 200)) +
                 " may not use this server (see --allowed-origins)",
             keepAlive && !upgrade);
  return false;
}

void HttpSession::replyPreflight(bool keepAlive) {
  response_ = std::make_shared<Response>(http::status::no_content, 11);
  response_->set(http::field::server, "zandorix-server");
  response_->set(http::field::allow, "GET, HEAD, POST, OPTIONS");
  if (!corsOrigin_.empty()) {
    response_->set(http::field::access_control_allow_methods, "GET, POST");
    response_->set(http::field::access_control_allow_headers, "Authorization, Content-Type");
    response_->set(http::field::access_control_max_age, "600");
  }
  response_->keep_alive(keepAlive);
  response_->prepare_payload();
  send(keepAlive);
}

void HttpSession::serveStatic(const Request& request, bool keepAlive) {
  const StaticFiles::File* file = context_.webFiles->find(viewOf(request.target()));
  if (!file) return replyError(404, "RouteNotFound", "no such file", keepAlive);
  const bool notModified = matchesEtag(viewOf(request[http::field::if_none_match]), file->etag);
  const bool gzipped =
      !file->gzipped.empty() && acceptsGzip(viewOf(request[http::field::accept_encoding]));
  response_ =
      std::make_shared<Response>(notModified ? http::status::not_modified : http::status::ok, 11);
  response_->set(http::field::server, "zandorix-server");
  response_->set(http::field::content_type, file->contentType);
  response_->set(http::field::etag, file->etag);
  // "no-cache" still lets a browser store the file but makes it ask again with the ETag each time;
  // other files are reused for a day (86400 s) without asking.
  response_->set(http::field::cache_control,
                 file->revalidate ? "no-cache" : "public, max-age=86400");
  response_->set("X-Content-Type-Options", "nosniff");
  // Set on the plain copy too: a shared cache must know that the answer depends on
  // Accept-Encoding, or it could hand gzip to a client that cannot read it.
  if (!file->gzipped.empty()) response_->set(http::field::vary, "Accept-Encoding");
  if (gzipped) response_->set(http::field::content_encoding, "gzip");
  response_->keep_alive(keepAlive);
  const std::string& body = gzipped ? file->gzipped : file->body;
  if (notModified) {
    // No body, and no length that would promise one.
  } else if (request.method() == http::verb::head) {
    // HEAD reports the length GET would send for the same encoding. prepare_payload would count
    // the empty body and announce 0.
    response_->content_length(body.size());
  } else {
    response_->body() = body;
    response_->prepare_payload();
  }
  send(keepAlive);
}

}  // namespace zx::server::net
