// What one client, or many from one address, cannot take away from everyone else: descriptors,
// realtime slots held without logging in, and the backend thread.
#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include <boost/asio.hpp>

#include "protocol/room_messages.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
    ++n;
  return n;
}

// Polls the server's log: waiting for its I/O, bounded by a deadline.
bool waitForLog(const ServerProcess& server, const std::string& needle,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (server.log().find(needle) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ServerLimits, OutOfDescriptorsTheAcceptorWaitsAndLogsRarelyThenRecovers) {
#ifdef __SANITIZE_ADDRESS__
  // UBSan's vptr check opens a pipe to probe memory; out of descriptors it reports the
  // server's own error_code as invalid and aborts it.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  ServerProcess server;
  server.limitOpenFiles(48);
  ASSERT_TRUE(server.start()) << server.log();
  asio::io_context ioc;
  std::vector<tcp::socket> held;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.port());
  for (int i = 0; i < 80; ++i) {
    held.emplace_back(ioc);
    boost::system::error_code ec;
    held.back().connect(endpoint, ec);  // the kernel's backlog completes it, accepted or not
    ASSERT_FALSE(ec) << ec.message();
  }
  ASSERT_TRUE(waitForLog(server, "event=accept_failed", std::chrono::seconds(5))) << server.log();
  // Half a second out of descriptors, spent waiting for a byte that never comes.
  std::array<char, 1> byte{};
  held[0].async_read_some(asio::buffer(byte), [](boost::system::error_code, std::size_t) {});
  ioc.run_for(std::chrono::milliseconds(500));
  held.clear();

  HttpClient http(server.port());
  EXPECT_EQ(http.request("GET", "/health", "").status, 200)
      << "accepting again once descriptors are free\n"
      << server.log();
  // A tight retry loop writes hundreds of thousands of lines in that time.
  EXPECT_LE(countOf(server.log(), "event=accept_failed"), 3u);
}

TEST(ServerLimits, AWebSocketThatNeverConnectsIsClosedAtTheLoginDeadline) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--login-timeout-s", "1"})) << server.log();
  auto player = loginPlayer(server.port(), "logs-in");
  ASSERT_TRUE(player);
  auto loggedIn = connectRoom(server.port(), *player);
  ASSERT_TRUE(loggedIn);
  for (const char* path : {"/v1/room", "/v1/chat"}) {
    WsClient idle;
    ASSERT_TRUE(idle.connect(server.port(), path)) << path;
    // Reading answers the server's pings; only the missing Connect ends it.
    const WsClosed closed = idle.waitClosed(std::chrono::seconds(5));
    ASSERT_TRUE(closed.closed) << path;
    EXPECT_EQ(closed.code, 1008) << path;
    EXPECT_NE(closed.reason.find("connect with a realtime token first"), std::string::npos)
        << closed.reason;
  }
  // The deadline has passed for the logged-in client too, and it still works.
  ASSERT_TRUE(loggedIn->send(protocol::room::JoinLobby{}));
  EXPECT_TRUE(loggedIn->waitRoom<protocol::room::LobbyJoined>());
  HttpClient http(server.port());
  EXPECT_EQ(http.request("GET", "/health", "").body["limits"]["login_timeouts_closed"], 2);
}

TEST(ServerLimits, BackendRequestsPerAddressAreRateLimitedWithRateLimited) {
  ServerProcess server;
  // One a second with a burst of five: the sixth request within a second is over.
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "1", "--http-burst-per-ip", "5"}))
      << server.log();
  // A loaded machine may refill a token or two meanwhile; the burst must still run out.
  int admitted = 0;
  HttpResult over;
  for (int i = 0; i < 12 && over.status != 429; ++i) {
    HttpClient http(server.port());
    auto r = http.post("/v1/login/custom-id", {{"customId", "burst-" + std::to_string(i)}});
    if (r.status == 200)
      ++admitted;
    else
      over = r;
  }
  EXPECT_GE(admitted, 5);
  EXPECT_LE(admitted, 7);
  EXPECT_EQ(over.status, 429);
  EXPECT_EQ(over.body["error"], "RateLimited");
  HttpClient health(server.port());
  auto h = health.request("GET", "/health", "");
  EXPECT_EQ(h.status, 200) << "health is not a backend route";
  EXPECT_EQ(h.body["limits"]["http_rate_limited"], 1);
}

TEST(ServerLimits, FailedEmailLoginsMakeTheAccountWaitWithoutHashing) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  HttpClient http(server.port());
  const nlohmann::json victim = {{"email", "victim@example.com"}, {"password", "right-password"}};
  const nlohmann::json other = {{"email", "other@example.com"}, {"password", "other-password"}};
  ASSERT_EQ(http.post("/v1/register", victim).status, 200);
  ASSERT_EQ(http.post("/v1/register", other).status, 200);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(http.post("/v1/login/email", {{"email", "victim@example.com"}, {"password", "guess"}})
                  .status,
              401)
        << i;
  // Even the right password must wait now; the guesser learns nothing either way.
  HttpClient again(server.port());
  auto refused = again.post("/v1/login/email", victim);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["error"], "RateLimited");
  EXPECT_NE(refused.body["message"].get<std::string>().find("retry in"), std::string::npos);
  // Other accounts from the same address are not held up.
  HttpClient third(server.port());
  EXPECT_EQ(third.post("/v1/login/email", other).status, 200);
}

TEST(ServerLimits, AFullBackendQueueAnswersServiceUnavailable) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-backend-queued-bytes", "1000"})) << server.log();
  HttpClient http(server.port());
  auto big =
      http.post("/v1/login/custom-id", {{"customId", "big"}, {"padding", std::string(2000, 'x')}});
  EXPECT_EQ(big.status, 503);
  EXPECT_EQ(big.body["error"], "ServiceUnavailable");
  EXPECT_EQ(http.post("/v1/login/custom-id", {{"customId", "small"}}).status, 200);
}

}  // namespace
}  // namespace zx::itest
