/*
 * Delivers each mail over its own SMTP connection, in a coroutine on one background thread. send()
 * checks the addresses and spawns deliver() on the Impl's io_context; deliver() connects and walks
 * through the dialogue with command(), which writes a line and has readReply() fetch the answer.
 * An unexpected answer or a socket error is thrown, ends that delivery alone and reaches the
 * completion handler in send(), which logs it.
 */
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/smtp_mailer.h"

#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <spdlog/spdlog.h>

#include "server/net/outbox_mailer.h"

namespace zx::server::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kStepTimeout = std::chrono::seconds(20);

// SMTP transparency: a line starting with '.' gets another '.'; the data ends with CRLF.CRLF.
std::string dotStuffed(const std::string& text) {
  std::string out;
  // The very first character counts as a line start too. "a\n.b\r\n" becomes "a\n..b\r\n.\r\n":
  // only the dot line is appended here, so the text must bring its own final CRLF.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out + ".\r\n";
}

asio::awaitable<int> readReply(beast::tcp_stream& stream, std::string& buffer) {
  // Multi-line replies: "250-..." continue, "250 ..." ends.
  for (;;) {
    stream.expires_after(kStepTimeout);
    // One read may bring more than a line. The surplus stays in buffer for the next round or call,
    // so a connection has to keep using the same buffer.
    std::size_t n = co_await asio::async_read_until(stream, asio::dynamic_buffer(buffer), "\r\n",
                                                    asio::use_awaitable);
    std::string line = buffer.substr(0, n);
    buffer.erase(0, n);
    // 0 matches no expected code, so a line too short for a code and its separator fails the
    // delivery.
    if (line.size() < 4) co_return 0;
    if (line[3] == ' ') co_return std::atoi(line.substr(0, 3).c_str());
  }
}

asio::awaitable<void> command(beast::tcp_stream& stream, std::string& buffer,
                              const std::string& line, int expected) {
  stream.expires_after(kStepTimeout);
  co_await asio::async_write(stream, asio::buffer(line), asio::use_awaitable);
  int code = co_await readReply(stream, buffer);
  // Only the first digit has to match: 251 passes where 250 is expected, 354 throws.
  if (code / 100 != expected / 100)
    throw std::runtime_error("SMTP server answered " + std::to_string(code) + " to " +
                             line.substr(0, 4));
}

// Takes its parameters by value: the coroutine runs on after send() has returned and needs copies
// of its own.
asio::awaitable<void> deliver(std::string host, std::uint16_t port, std::string from,
                              MailMessage message) {
  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  beast::tcp_stream stream(executor);
  std::string buffer;
  auto endpoints = co_await resolver.async_resolve(host, std::to_string(port), asio::use_awaitable);
  stream.expires_after(kStepTimeout);
  co_await stream.async_connect(endpoints, asio::use_awaitable);
  if (co_await readReply(stream, buffer) != 220)
    throw std::runtime_error("SMTP server did not greet");
  co_await command(stream, buffer, "EHLO zandorix\r\n", 250);
  co_await command(stream, buffer, "MAIL FROM:<" + from + ">\r\n", 250);
  co_await command(stream, buffer, "RCPT TO:<" + message.to + ">\r\n", 250);
  co_await command(stream, buffer, "DATA\r\n", 354);
  co_await command(stream, buffer, dotStuffed(formatMail(from, message)), 250);
  co_await command(stream, buffer, "QUIT\r\n", 221);
}

}  // namespace

struct SmtpMailer::Impl {
  std::string host;
  std::uint16_t port;
  std::string from;
  asio::io_context ioc;
  // Keeps run() from returning while no mail is under way.
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  std::thread thread;
};

SmtpMailer::SmtpMailer(std::string host, std::uint16_t port, std::string from)
    : impl_(std::make_unique<Impl>()) {
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->from = std::move(from);
  // Started last, when the fields are set. The raw pointer stays valid because the destructor
  // joins the thread before impl_ is freed.
  impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

SmtpMailer::~SmtpMailer() {
  // Mail still in flight gets its current step's deadline at most.
  impl_->work.reset();
  impl_->thread.join();
}

bool SmtpMailer::send(const MailMessage& message) {
  // Both addresses go unescaped into SMTP command lines, so they are checked before anything is
  // queued.
  if (!isSafeAddress(message.to) || !isSafeAddress(impl_->from)) {
    spdlog::warn("mail: refused an address that is not a plain address");
    return false;
  }
  asio::co_spawn(impl_->ioc, deliver(impl_->host, impl_->port, impl_->from, message),
                 [](std::exception_ptr error) {
                   if (!error) {
                     spdlog::info("mail: delivered to the SMTP server");
                     return;
                   }
                   try {
                     std::rethrow_exception(error);
                   } catch (const std::exception& e) {
                     spdlog::error("mail: SMTP delivery failed: {}", e.what());
                   }
                 });
  return true;
}

}  // namespace zx::server::net
