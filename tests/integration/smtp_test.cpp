// Recovery mail through an SMTP server given in the settings, against a scripted SMTP peer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

// Accepts one connection and plays the server side of one SMTP session; records what it read.
class FakeSmtp {
 public:
  // The port in addr is 0, so the kernel picks a free one and getsockname reads it back. The
  // socket listens before the thread starts, so an early connection waits in the backlog and is
  // not refused.
  FakeSmtp() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The join ends without outside help, because each wait in serve() is bounded by poll's 10
  // seconds.
  ~FakeSmtp() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }
  // After the session (or the time-out) ended.
  std::string transcript() {
    // serve() writes transcript_ without a lock, so the join is what makes reading it here free of
    // a race. A second call finds the thread already joined and returns the same text.
    if (thread_.joinable()) thread_.join();
    return transcript_;
  }

 private:
  // A closed connection also counts as readable; the read after it then returns 0 and ends the
  // line.
  bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
  }
  // Reads byte by byte up to CRLF, so nothing of the next line is consumed. False means time-out,
  // error or end of connection, and line may then hold an unfinished piece that serve() doesn't
  // record.
  bool readLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (waitReadable(fd) && ::read(fd, &c, 1) == 1) {
      line += c;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return true;
    }
    return false;
  }
  void say(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

  void serve() {
    if (!waitReadable(listener_)) return;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    say(fd, "220 fake ESMTP\r\n");
    std::string line;
    bool inData = false;
    while (readLine(fd, line)) {
      transcript_ += line;
      // Inside the message a line is only recorded, so body text that starts with QUIT is not
      // taken for a command. A lone dot ends the message and gets the single reply for all of it.
      if (inData) {
        if (line == ".\r\n") {
          inData = false;
          say(fd, "250 queued\r\n");
        }
        continue;
      }
      // The hyphen in 250- says that more reply lines follow; the space in the last one ends the
      // reply.
      if (line.rfind("EHLO", 0) == 0)
        say(fd, "250-fake\r\n250 OK\r\n");
      else if (line.rfind("DATA", 0) == 0) {
        inData = true;
        say(fd, "354 go on\r\n");
      } else if (line.rfind("QUIT", 0) == 0) {
        say(fd, "221 bye\r\n");
        break;
      } else
        say(fd, "250 OK\r\n");
    }
    ::close(fd);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string transcript_;
};

TEST(RecoveryMail, GoesThroughTheConfiguredSmtpServer) {
  // Declared before the server, so it is destroyed after it: on an early test failure the server
  // is killed first, which closes its connection and lets the join finish.
  FakeSmtp smtp;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--smtp-host", "127.0.0.1", "--smtp-port", std::to_string(smtp.port()),
                            "--mail-from", "noreply@zandorix.test"}))
      << server.log();
  HttpClient http(server.port());
  ASSERT_EQ(
      http.post("/v1/register", {{"email", "lost@example.com"}, {"password", "secret-123"}}).status,
      200);
  ASSERT_EQ(http.post("/v1/account/recovery-email", {{"email", "lost@example.com"}}).status, 200);

  // Waits for the whole session, so the mail may still be under way when the HTTP reply arrives.
  const std::string t = smtp.transcript();
  EXPECT_NE(t.find("MAIL FROM:<noreply@zandorix.test>\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("RCPT TO:<lost@example.com>\r\n"), std::string::npos) << t;
  // This is the header inside the message; the RCPT line above is the envelope.
  EXPECT_NE(t.find("To: <lost@example.com>\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("QUIT\r\n"), std::string::npos) << t;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(server.dir()) / "outbox"))
      << "mail went to SMTP only";
}

}  // namespace
}  // namespace zx::itest
