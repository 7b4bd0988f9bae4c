// The HTTP front over a raw socket: whatever a stranger sends before any authentication, the
// request gets an answer or the connection closes, and the server goes on serving everyone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

// Sends hand-built HTTP/1.1 requests to a real server process and judges it by the status, the
// number of responses and whether the process still runs. The small builders here produce chunked
// requests whose trailer size is exact, and the tests walk tables of cases, so a new case is
// usually one more row. Within a test the cases share one server, so damage done by one case shows
// up in the checks that follow it. The last test starts a server with a second, admin address and
// checks which routes each port answers.
std::string chunkedHealth(const std::string& trailer) {
  return "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: "
         "chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n" +
         trailer + "\r\n";
}

// `valueBytes` counts the value alone: the name, the colon and space, and the line end come on
// top, so `X-Pad` with 60,000 makes a line of 60,009 bytes.
std::string trailerField(const std::string& name, std::size_t valueBytes) {
  return name + ": " + std::string(valueBytes, 'a') + "\r\n";
}

// Numbered names keep the fields distinct. With 100 fields of 1000 bytes no single line is large,
// but together they come to 100,890 bytes, so this case tests the total and not the size of one
// field.
std::string manyTrailerFields(std::size_t count, std::size_t valueBytes) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += trailerField("X-T" + std::to_string(i), valueBytes);
  return out;
}

TEST(HttpFront, TrailersAreBoundedLikeHeadersAndNeverEndTheServer) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"a small trailer", chunkedHealth(trailerField("X-Checksum", 40)), 200},
      // One field past what a header field may hold made the parser throw on a network thread.
      {"one field of 64 KiB", chunkedHealth(trailerField("X-Pad", 64 * 1024)), 431},
      {"one field of 60 KB", chunkedHealth(trailerField("X-Pad", 60'000)), 431},
      {"many fields of 1 KB, 100 KB in all", chunkedHealth(manyTrailerFields(100, 1000)), 431},
      {"a trailer that never ends", chunkedHealth(std::string(1 << 20, 'a')), 431},
  };
  // The process is checked before the second client, and with ASSERT, because once the server is
  // gone each later case would fail for the same reason.
  for (const Case& c : cases) {
    const std::string answer = rawHttpExchange(server.port(), c.request);
    EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
    ASSERT_TRUE(server.running()) << c.name << " ended the server\n" << server.log();
    HttpClient other(server.port());
    EXPECT_EQ(other.request("GET", "/health", "").status, 200)
        << c.name << ": the others are not served";
  }
}

// The trailing space matters: a status line has it after the version, while a request line ends
// there, so request text repeated in an answer is not counted.
std::size_t responsesIn(const std::string& raw) {
  std::size_t n = 0;
  for (auto pos = raw.find("HTTP/1.1 "); pos != std::string::npos;
       pos = raw.find("HTTP/1.1 ", pos + 1))
    ++n;
  return n;
}

// A request the server could frame leaves the connection in a known state, whatever its body
// said: the next request is served. One it could not frame, or one over a limit, ends it.
TEST(HttpFront, ABodyOrFieldErrorKeepsTheConnectionAndAFramingErrorClosesIt) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  // The length is taken from the body, so even broken JSON is framed correctly: `{not json` is
  // announced as 9 bytes, and the server can tell where the next request starts.
  auto post = [](const std::string& body) {
    return "POST /v1/login/custom-id HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // Travels in the same bytes as the first request. It asks for the close itself, so a kept
  // connection also comes to an end after the second answer.
  const std::string next = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* name;
    std::string first;
    int status;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"body not JSON", post("{not json"), 400, true},
      {"field of the wrong type", post(R"({"customId": 7})"), 400, true},
      {"unknown route", "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", 404, true},
      {"request line not HTTP", "BREW /pot HTCPCP/1.0\r\n\r\n", 400, false},
      {"bad Content-Length", "POST /v1/login/custom-id HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400,
       false},
      {"header over 16 KiB",
       "GET /health HTTP/1.1\r\nX-Pad: " + std::string(17000, 'a') + "\r\n\r\n", 431, false},
  };
  for (const Case& c : cases) {
    const std::string answer = rawHttpExchange(server.port(), c.first + next);
    EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
    // A kept connection yields the error and then the health answer, so 2. After a framing or
    // limit error the health request is already sent but must stay unanswered, so 1.
    EXPECT_EQ(responsesIn(answer), c.kept ? 2u : 1u) << c.name << ": " << answer;
  }
}

TEST(HttpFront, WithAnAdminAddressHealthIsServedThereOnly) {
  ServerProcess server;
  // Port 0 lets the system choose a free port, so the real number has to be read back from
  // `admin.port` after the start.
  ASSERT_TRUE(server.start({"--admin-bind", "127.0.0.1", "--admin-port", "0"})) << server.log();
  std::ifstream portFile(std::filesystem::path(server.dir()) / "admin.port");
  unsigned adminPort = 0;
  ASSERT_TRUE(portFile >> adminPort) << server.log();
  ASSERT_NE(adminPort, server.port());

  HttpClient admin(static_cast<std::uint16_t>(adminPort));
  auto health = admin.request("GET", "/health", "");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body.value("status", ""), "ok");
  EXPECT_EQ(admin.post("/v1/login/custom-id", {{"customId", "someone"}}).status, 404)
      << "the admin address serves nothing else";

  HttpClient main(server.port());
  auto hidden = main.request("GET", "/health", "");
  EXPECT_EQ(hidden.status, 404);
  // The same kind of answer as for a route that does not exist, so the main port does not reveal
  // that health is served elsewhere.
  EXPECT_EQ(hidden.body.value("error", ""), "RouteNotFound");
  EXPECT_TRUE(loginPlayer(server.port(), "player")) << "the main port serves the backend as before";
}

}  // namespace
}  // namespace zx::itest
