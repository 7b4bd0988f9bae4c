/*
 * Fetches a web resource by GET on a background thread that runs a Boost.Asio event loop. The
 * address is parsed on the caller's thread and the rest is posted to the loop, where a Session
 * resolves, connects, shakes hands if TLS is used, writes the request, then reads the header and
 * the body, each step started by the completion handler of the one before. A redirect goes back to
 * resolving with the new address, under the same deadline. The pending handlers hold the
 * shared_ptr that keeps a session alive, and success and failure alike leave through finish.
 */
#include "engine/sdl/http_fetch.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <thread>
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "engine/sdl/public_address.h"

namespace zx::sdl {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Accepts visible ASCII only. A space, CR or LF in an address would otherwise end up in the
// request line or the Host header and break it apart.
bool plainText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

std::optional<WebAddress> parseWebAddress(std::string_view url) {
  if (url.size() > 2048 || !plainText(url)) return std::nullopt;
  WebAddress a;
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::string name = lower(url.substr(0, scheme));
  if (name != "http" && name != "https") return std::nullopt;
  a.tls = name == "https";
  url.remove_prefix(scheme + 3);
  // A query or fragment may follow the host with no slash between, so all three characters end the
  // authority.
  const auto slash = url.find_first_of("/?#");
  std::string_view authority = url.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (authority.front() == '[') {  // [v6]:port
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The host is kept without its brackets, the form the resolver takes for an IPv6 literal.
    a.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return std::nullopt;
    if (!authority.empty()) a.port = std::string(authority.substr(1));
  } else {
    const auto colon = authority.find(':');
    a.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) a.port = std::string(authority.substr(colon + 1));
  }
  if (a.host.empty()) return std::nullopt;
  // The length test comes first so that stoi sees at most five digits and cannot overflow.
  if (!a.port.empty() &&
      (a.port.size() > 5 || !std::all_of(a.port.begin(), a.port.end(), ::isdigit) ||
       std::stoi(a.port) < 1 || std::stoi(a.port) > 65535))
    return std::nullopt;
  if (a.port.empty()) a.port = a.tls ? "443" : "80";
  // The fragment is dropped because it is never sent to a server. "?x=1" then becomes "/?x=1", and
  // an empty rest becomes "/".
  rest = rest.substr(0, rest.find('#'));
  a.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  return a;
}

// A path keeps the scheme, host and port of the address it came from. "//host/x" has no scheme and
// "pic.png" has no leading slash, so both reach parseWebAddress and are refused.
std::optional<WebAddress> resolveRedirect(const WebAddress& from, std::string_view location) {
  if (location.starts_with("/") && !location.starts_with("//")) {
    if (location.size() > 2048 || !plainText(location)) return std::nullopt;
    WebAddress to = from;
    to.target = std::string(location.substr(0, location.find('#')));
    return to;
  }
  return parseWebAddress(location);
}

struct HttpFetcher::Impl {
  // Members are built in declaration order, so io exists when work takes its executor. The thread
  // starts last, in the body, once the TLS context is set up.
  explicit Impl(FetchLimits l) : limits(l), tls(ssl::context::tls_client), work(io.get_executor()) {
    tls.set_default_verify_paths();
    tls.set_verify_mode(ssl::verify_peer);
    thread = std::thread([this] { io.run(); });
  }
  // Stopping the loop leaves queued handlers unrun; they are destroyed with io, after the join. A
  // callback already running is waited for. As callbacks run on this very thread, the fetcher must
  // not be destroyed from inside one: a thread cannot join itself.
  ~Impl() {
    work.reset();
    io.stop();
    thread.join();
  }

  FetchLimits limits;
  ssl::context tls;  // before io: pending sessions die with io and still use it
  asio::io_context io;
  // Keeps io.run() from returning while no fetch is under way.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::thread thread;
};

namespace {

// One fetch, redirects included, on the fetcher's thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpFetcher::Impl& owner, WebAddress address, std::function<void(FetchResult)> done)
      : owner_(owner),
        address_(std::move(address)),
        done_(std::move(done)),
        resolver_(owner.io),
        deadline_(owner.io) {}

  // Called once per fetch, while connect runs once per hop, so redirects share the one deadline.
  void start() {
    deadline_.expires_after(owner_.limits.timeout);
    deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;  // cancelled: the fetch ended first
      self->timedOut_ = true;
      self->abort();
    });
    connect();
  }

 private:
  void connect() {
    // Exactly one of the two streams is set after resolving; clearing both lets a redirect change
    // between http and https.
    plain_.reset();
    secure_.reset();
    resolver_.async_resolve(
        address_.host, address_.port,
        [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type found) {
          if (ec) return self->fail("resolve", ec);
          self->onResolved(found);
        });
  }

  void onResolved(const tcp::resolver::results_type& found) {
    // Checked after resolving and connected to only what passed, redirects included, so a
    // name cannot lead to this machine or its network by any route.
    endpoints_.clear();
    for (const auto& entry : found)
      if (owner_.limits.allowPrivateAddresses || isPublicAddress(entry.endpoint().address()))
        endpoints_.push_back(entry.endpoint());
    if (endpoints_.empty())
      return finish({0, {}, "refused: the address is loopback, private, link-local or multicast"});
    if (address_.tls) {
      secure_ = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(owner_.io, owner_.tls);
      // Sends the host name in the handshake (SNI), so that a server with several sites can pick
      // the right certificate.
      if (!SSL_set_tlsext_host_name(secure_->native_handle(), address_.host.c_str()))
        return finish({0, {}, "TLS: bad host name"});
      // verify_peer alone accepts a valid certificate for any site; this also requires it to match
      // the host in the address.
      secure_->set_verify_callback(ssl::host_name_verification(address_.host));
    } else {
      plain_ = std::make_unique<beast::tcp_stream>(owner_.io);
    }
    beast::get_lowest_layer(lowest()).async_connect(
        endpoints_, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return self->fail("connect", ec);
          if (!self->secure_) return self->write();
          self->secure_->async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
            if (ec) return self->fail("TLS handshake", ec);
            self->write();
          });
        });
  }

  beast::tcp_stream& lowest() { return secure_ ? beast::get_lowest_layer(*secure_) : *plain_; }

  // The two stream types share no base class, so the operation is passed as a generic callable and
  // compiled for both.
  template <class Fn>
  void withStream(Fn fn) {
    if (secure_)
      fn(*secure_);
    else
      fn(*plain_);
  }

  void write() {
    // 11 is Beast's notation for HTTP/1.1.
    request_ = {http::verb::get, address_.target, 11};
    request_.set(http::field::host, address_.host);
    request_.set(http::field::user_agent, "zandorix");
    request_.set(http::field::accept, "image/png, image/jpeg, image/gif");
    // A connection serves one request: a redirect opens a new one, even to the same host.
    request_.keep_alive(false);
    withStream([&](auto& stream) {
      http::async_write(stream, request_,
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec) return self->fail("write", ec);
                          self->read();
                        });
    });
  }

  // The header first: a declared length over the cap ends the fetch before any body is read.
  void read() {
    // A parser handles a single message, so each hop needs a fresh one.
    parser_.emplace();
    parser_->body_limit(owner_.limits.maxBytes);
    parser_->header_limit(16 * 1024);
    withStream([&](auto& stream) {
      http::async_read_header(stream, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                if (ec == http::error::body_limit) return self->tooLarge();
                                if (ec) return self->fail("read", ec);
                                // Empty when the server declares no length, as with a chunked
                                // body; the parser's body limit then stops the read in readBody.
                                const auto length = self->parser_->content_length();
                                if (length && *length > self->owner_.limits.maxBytes)
                                  return self->tooLarge();
                                self->readBody();
                              });
    });
  }

  void readBody() {
    withStream([&](auto& stream) {
      http::async_read(stream, buffer_, *parser_,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec == http::error::body_limit) return self->tooLarge();
                         if (ec) return self->fail("read", ec);
                         if (self->parser_->get().body().size() > self->owner_.limits.maxBytes)
                           return self->tooLarge();
                         self->onResponse();
                       });
    });
  }

  void tooLarge() {
    finish({0, {}, "larger than " + std::to_string(owner_.limits.maxBytes) + " bytes"});
  }

  void onResponse() {
    auto response = parser_->release();
    const int status = static_cast<int>(response.result_int());
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      // With maxRedirects at 3, three redirects are followed and the fourth ends the fetch.
      if (++redirects_ > owner_.limits.maxRedirects)
        return finish({status, {}, "too many redirects"});
      // A missing Location header reads as an empty string, which resolveRedirect refuses.
      auto next = resolveRedirect(address_, std::string(response[http::field::location]));
      if (!next) return finish({status, {}, "redirect to an address that is not http(s)"});
      address_ = std::move(*next);
      // Bytes left over from the old connection would otherwise be parsed as the start of the next
      // response.
      buffer_.clear();
      closeStreams();
      return connect();
    }
    if (status != 200) return finish({status, {}, "status " + std::to_string(status)});
    finish({status, std::move(response.body()), {}});
  }

  // After the deadline the pending step fails because its stream was closed or its lookup
  // cancelled, so the timeout is reported instead of that secondary error.
  void fail(const char* step, beast::error_code ec) {
    finish({0,
            {},
            timedOut_ ? "timed out after " + std::to_string(owner_.limits.timeout.count()) + " ms"
                      : std::string(step) + ": " + ec.message()});
  }

  // Does not finish the fetch itself: the interrupted operation completes with an error and its
  // handler calls fail.
  void abort() {
    resolver_.cancel();
    closeStreams();
  }

  void closeStreams() {
    if (!plain_ && !secure_) return;
    beast::error_code ignored;
    // The socket may not be connected yet or may already be closed, so an error here means
    // nothing.
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().close();
  }

  // The first result wins and later calls do nothing, which keeps done_ to a single call.
  void finish(FetchResult result) {
    if (finished_) return;
    finished_ = true;
    // The waiting timer holds a reference to the session; without the cancel a finished session
    // would stay in memory until the timeout.
    deadline_.cancel();
    closeStreams();
    if (done_) done_(std::move(result));
  }

  HttpFetcher::Impl& owner_;
  WebAddress address_;
  std::function<void(FetchResult)> done_;
  tcp::resolver resolver_;
  std::vector<tcp::endpoint> endpoints_;  // what the resolver found that may be reached
  asio::steady_timer deadline_;
  std::unique_ptr<beast::tcp_stream> plain_;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> secure_;
  http::request<http::empty_body> request_;
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  int redirects_ = 0;
  bool timedOut_ = false, finished_ = false;
};

}  // namespace

HttpFetcher::HttpFetcher(FetchLimits limits) : impl_(std::make_shared<Impl>(limits)) {}
HttpFetcher::~HttpFetcher() = default;

// A malformed address is also reported from the loop, so done never runs inside this call.
void HttpFetcher::fetch(const std::string& url, std::function<void(FetchResult)> done) {
  auto address = parseWebAddress(url);
  asio::post(impl_->io,
             [impl = impl_.get(), address = std::move(address), done = std::move(done)]() mutable {
               if (!address) {
                 if (done) done({0, {}, "not an http(s) address"});
                 return;
               }
               std::make_shared<Session>(*impl, std::move(*address), std::move(done))->start();
             });
}

}  // namespace zx::sdl
