/*
 * Sends queued HTTP jobs one at a time over a single TCP stream and hands each finished job's
 * outcome to its callback. The public calls only build a Job and post it to the client's strand,
 * where the queue, the stream and the flags are used without a lock. There a job runs from start()
 * through write() and read() to finish(), which launches the next one. A failure on the way
 * becomes a reply with status 0 and the failing step in its error text.
 */
#include "services/http_backend_transport.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>

namespace zx::services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// 8 << 20 is 8,388,608 bytes; a longer body makes the read fail, so the caller gets status 0
// instead of a partial body.
constexpr std::size_t kMaxResponseBytes = 8u << 20;
}

// Held by shared_ptr because pending handlers capture it: it has to outlive the transport until
// the last of them has run.
struct HttpBackendTransport::Client : std::enable_shared_from_this<Client> {
  struct Job {
    http::verb verb = http::verb::post;
    std::string path, ticket, body;
    std::function<void(BackendReply)> done;
  };

  Client(asio::io_context& io, ServerAddress address, std::chrono::seconds timeout)
      : strand(asio::make_strand(io)),
        resolver(strand),
        stream(strand),
        address(std::move(address)),
        timeout(timeout) {}

  asio::strand<asio::io_context::executor_type> strand;
  tcp::resolver resolver;
  beast::tcp_stream stream;
  ServerAddress address;
  std::chrono::seconds timeout;
  std::deque<Job> jobs;
  // busy covers a job from next() to finish(). connected tells whether the stream can be used
  // again, reused whether the current attempt began on an already open connection, and retried
  // whether this job has had its second attempt.
  bool busy = false, connected = false, reused = false, retried = false, stopped = false;
  http::request<http::string_body> request;
  beast::flat_buffer buffer;
  std::optional<http::response_parser<http::string_body>> parser;

  void enqueue(Job job) {
    if (stopped) return;
    jobs.push_back(std::move(job));
    next();
  }

  // Safe to call at any time: it does nothing while a job is in flight. The job stays at the front
  // of the queue until finish(), so start() can build its request again for a retry.
  void next() {
    if (busy || jobs.empty() || stopped) return;
    busy = true;
    retried = false;
    start();
  }

  void start() {
    const Job& job = jobs.front();
    request = {job.verb, address.pathPrefix + job.path, 11};
    request.set(http::field::host, address.host + ":" + address.port);
    if (job.verb == http::verb::post) request.set(http::field::content_type, "application/json");
    if (!job.ticket.empty()) request.set(http::field::authorization, "Bearer " + job.ticket);
    request.keep_alive(true);
    request.body() = job.body;
    request.prepare_payload();
    // Recorded before the branch below, because failed() has to know whether this attempt went out
    // on an old connection. After a drop() connected is false, so a second attempt resolves and
    // connects anew.
    reused = connected;
    if (connected) return write();
    resolver.async_resolve(
        address.host, address.port,
        [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
          if (ec) return self->finish({0, {}, "resolve: " + ec.message()});
          // The timer is set anew for each phase, so with 15 seconds connecting may take 15, and
          // write and read together another 15.
          self->stream.expires_after(self->timeout);
          self->stream.async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return self->finish({0, {}, "connect: " + ec.message()});
            self->connected = true;
            self->write();
          });
        });
  }

  void write() {
    stream.expires_after(timeout);
    http::async_write(stream, request,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->failed("write", ec);
                        self->read();
                      });
  }

  void read() {
    // A Beast parser handles one message only, so each response needs a new one.
    parser.emplace();
    parser->body_limit(kMaxResponseBytes);
    http::async_read(
        stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
          if (ec) return self->failed("read", ec);
          auto response = self->parser->release();
          // Must come before finish(), which may start the next job at once and would otherwise
          // write to a connection the server is about to close.
          if (!response.keep_alive()) self->drop();
          self->finish({static_cast<int>(response.result_int()), std::move(response.body()), {}});
        });
  }

  // A kept-alive connection the server has meanwhile closed fails at once: try a fresh one.
  void failed(const char* step, beast::error_code ec) {
    drop();
    // After stop() the cancelled operation also ends up here; the stopped check keeps it from
    // opening a new connection.
    if (reused && !retried && !stopped) {
      retried = true;
      return start();
    }
    finish({0, {}, std::string(step) + ": " + ec.message()});
  }

  void drop() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.close();
    connected = false;
    // Bytes left over from the old connection would be parsed as the start of the next response.
    buffer.clear();
  }

  void finish(BackendReply reply) {
    if (jobs.empty()) return;
    // The job is taken off the queue and busy cleared before the callback, so the state is already
    // consistent when done runs. done is called on the network thread.
    Job job = std::move(jobs.front());
    jobs.pop_front();
    busy = false;
    if (reply.status == 0) spdlog::warn("backend {}: {}", job.path, reply.error);
    if (job.done) job.done(std::move(reply));
    next();
  }

  void stop() {
    stopped = true;
    resolver.cancel();
    drop();
  }
};

HttpBackendTransport::HttpBackendTransport(std::shared_ptr<IoThread> io, ServerAddress address,
                                           std::chrono::seconds timeout)
    : io_(std::move(io)),
      client_(std::make_shared<Client>(io_->context(), std::move(address), timeout)) {}

HttpBackendTransport::~HttpBackendTransport() {
  // Stopping goes through the strand since the client's state belongs to it; the captured pointer
  // keeps the client alive until then.
  asio::post(client_->strand, [c = client_] { c->stop(); });
}

void HttpBackendTransport::post(const std::string& path, const std::string& ticket,
                                std::string body, std::function<void(BackendReply)> done) {
  asio::post(
      client_->strand,
      [c = client_, job = Client::Job{http::verb::post, path, ticket, std::move(body),
                                      std::move(done)}]() mutable { c->enqueue(std::move(job)); });
}

void HttpBackendTransport::get(const std::string& target, const std::string& bearer,
                               std::function<void(BackendReply)> done) {
  asio::post(client_->strand,
             [c = client_,
              job = Client::Job{http::verb::get, target, bearer, {}, std::move(done)}]() mutable {
               c->enqueue(std::move(job));
             });
}

}  // namespace zx::services
