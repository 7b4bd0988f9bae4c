// The browser's side of the server: the client's files from the web root, which pages may use
// the services (WebSocket upgrades and CORS), and the player's address behind a trusted proxy.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "server/net/settings.h"
#include "server/net/static_files.h"
#include "server/net/web_access.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

// A status of 0 marks a reply that statusOf could not read, including the empty one left by a
// failed connection.
struct Answer {
  int status = 0;
  std::string head;  // status line and fields, lower case
  std::string body;
  // Plain substring search over the lower-cased head, so the argument must be lower case too, or
  // it can never match. A bare field name is enough to check that a field is absent.
  bool has(const std::string& field) const { return head.find(field) != std::string::npos; }
};

Answer parsed(const std::string& raw) {
  Answer a;
  a.status = statusOf(raw);
  // Without a blank line the position is npos: the whole text then becomes the head and the body
  // stays empty.
  const auto end = raw.find("\r\n\r\n");
  a.head = raw.substr(0, end);
  // Field names are case-insensitive in HTTP, so the tests compare one spelling. The cast is
  // needed because tolower is undefined for negative char values.
  for (char& c : a.head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (end != std::string::npos) a.body = raw.substr(end + 4);
  return a;
}

// Each line in the fields argument must end with CRLF, because the blank line that closes the head
// is appended straight after it. Asking for a closed connection lets rawHttpExchange finish when
// the server hangs up instead of waiting for the limit.
Answer exchange(std::uint16_t port, const std::string& method, const std::string& target,
                const std::string& fields, const std::string& body = "",
                std::chrono::milliseconds limit = kIoTimeout) {
  std::string request = method + " " + target +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n" + fields;
  // Only POST announces a length, so a body given with another method would go out without one.
  if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return parsed(rawHttpExchange(port, request + "\r\n" + body, limit));
}

// Sends the handshake by hand, so that a refusal's status and body can be read like those of any
// other reply. Extra fields follow the same CRLF rule as in exchange.
Answer upgrade(std::uint16_t port, const std::string& fields) {
  const std::string request = "GET /v1/room HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "Sec-WebSocket-Version: 13\r\n" +
                              fields + "\r\n";
  // An accepted upgrade stays open: what came within a second is the handshake's answer.
  return parsed(rawHttpExchange(port, request, std::chrono::milliseconds(1000)));
}

// Failure is reported as a marker text, which then shows up in the comparison that fails. The
// output is limited to 1 MiB (1 << 20 bytes); longer content would not reach the end of the stream
// and would count as a failure.
std::string gunzip(const std::string& data) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip wrapper, so a bare
  // zlib or deflate stream fails here.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call with Z_FINISH is enough because all the input and the whole output buffer are handed
  // over at once.
  const bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return ok ? out : "(not gzip)";
}

// Gives each test its own small web root: a page, a large file that compresses well, a font in a
// subfolder, and two hidden entries that must not be served.
class WebRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object's address in the name keeps two fixtures alive in one process from sharing a
    // folder.
    root_ = fs::temp_directory_path() /
            ("zx-web-root-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // The folders must exist before the writes below: an ofstream does not create them, and write
    // does not report a failure.
    fs::create_directories(root_ / "fonts");
    fs::create_directories(root_ / ".git");
    write("index.html", "<!doctype html><title>Zandorix</title>");
    // 20000 equal bytes shrink far below the 1000 that the gzip check allows, and the same size is
    // expected back from the plain and HEAD requests.
    write("zandorix.wasm", std::string(20000, 'w'));
    write("fonts/DejaVuSans.ttf", std::string(3000, 'f'));
    // Both hidden files hold the same word, which the test of refused paths looks for in every
    // reply.
    write(".env", "secret");
    write(".git/config", "secret");
  }
  // Runs after the test body's locals, the ServerProcess among them, have been destroyed, and also
  // after a failed ASSERT.
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(root_ / name, std::ios::binary) << content;
  }
  fs::path root_;
};

TEST_F(WebRoot, ServesTheClientsFilesWithTypesGzipAndCaching) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--web-root", root_.string()})) << server.log();
  const auto page = exchange(server.port(), "GET", "/", "");
  EXPECT_EQ(page.status, 200) << page.head;
  EXPECT_TRUE(page.has("content-type: text/html; charset=utf-8")) << page.head;
  EXPECT_TRUE(page.has("cache-control: no-cache")) << page.head;
  EXPECT_EQ(page.body, "<!doctype html><title>Zandorix</title>");

  // The query must not count as part of the file name, and gzip must be picked although it is
  // listed second and with a lower weight.
  const auto wasm = exchange(server.port(), "GET", "/zandorix.wasm?v=2",
                             "Accept-Encoding: deflate, gzip;q=0.8\r\n");
  EXPECT_EQ(wasm.status, 200);
  EXPECT_TRUE(wasm.has("content-type: application/wasm")) << wasm.head;
  EXPECT_TRUE(wasm.has("content-encoding: gzip")) << wasm.head;
  EXPECT_TRUE(wasm.has("vary: accept-encoding")) << wasm.head;
  EXPECT_LT(wasm.body.size(), 1000u);
  EXPECT_EQ(gunzip(wasm.body), std::string(20000, 'w'));

  // A weight of 0 is an explicit refusal, so the file has to come back at its full 20000 bytes.
  const auto plain =
      exchange(server.port(), "GET", "/zandorix.wasm", "Accept-Encoding: gzip;q=0\r\n");
  EXPECT_FALSE(plain.has("content-encoding")) << plain.head;
  EXPECT_EQ(plain.body.size(), 20000u);

  const auto font = exchange(server.port(), "GET", "/fonts/DejaVuSans.ttf", "");
  EXPECT_TRUE(font.has("content-type: font/ttf")) << font.head;
  EXPECT_TRUE(font.has("cache-control: public, max-age=86400")) << font.head;

  // The ETag comes back: nothing to send again.
  const auto etagAt = page.head.find("etag: ");
  ASSERT_NE(etagAt, std::string::npos);
  // The 6 is the length of "etag: ". With the field at 40 and its line end at 60, the value starts
  // at 46 and is 60 - 40 - 6 = 14 characters long. It comes from the lower-cased head, so the
  // round trip relies on a tag without capital letters.
  const std::string etag =
      page.head.substr(etagAt + 6, page.head.find("\r\n", etagAt) - etagAt - 6);
  // The tag was handed out for "/" and is sent back for "/index.html", so both paths must lead to
  // the same file and the same tag.
  const auto again =
      exchange(server.port(), "GET", "/index.html", "If-None-Match: " + etag + "\r\n");
  EXPECT_EQ(again.status, 304) << again.head;
  EXPECT_TRUE(again.body.empty());

  // HEAD has to announce the size a GET would deliver, here uncompressed as no encoding was
  // offered, and send no body.
  const auto head = exchange(server.port(), "HEAD", "/zandorix.wasm", "");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.has("content-length: 20000")) << head.head;
  EXPECT_TRUE(head.body.empty());
}

TEST_F(WebRoot, ServesNothingOutsideTheFolderNorHiddenFilesAndTheRoutesStayJson) {
  ServerProcess server;
  // The root is spelled by way of fonts and back up, which names the same folder as root_ in a
  // form that is not normalised.
  ASSERT_TRUE(server.start({"--web-root", (root_ / "fonts").string() + "/../"})) << server.log();
  // exchange writes the target into the request line byte for byte, so no client library folds the
  // dots or decodes the percent signs first. A folder and a missing file stand beside the hidden
  // and climbing paths, and all must give the same 404.
  for (const char* target : {"/.env", "/.git/config", "/../index.html", "/fonts/../.env",
                             "/%2e%2e/etc/passwd", "//etc/passwd", "/fonts", "/nothing.js"}) {
    const auto a = exchange(server.port(), "GET", target, "");
    EXPECT_EQ(a.status, 404) << target;
    EXPECT_EQ(a.body.find("secret"), std::string::npos) << target;
  }
  // A known route asked with the wrong method keeps its own 405 in JSON; it must not fall through
  // to the file lookup and its 404.
  const auto route = exchange(server.port(), "GET", "/v1/login/custom-id", "");
  EXPECT_EQ(route.status, 405) << route.head;
  EXPECT_TRUE(route.has("application/json"));
  EXPECT_EQ(exchange(server.port(), "GET", "/health", "").status, 200);
  // The file exists, yet a POST to it must be answered as if it did not.
  EXPECT_EQ(exchange(server.port(), "POST", "/index.html", "", "{}").status, 404);
}

TEST(WebFront, WithoutAWebRootNoFileIsServedAndABadOneStopsTheStart) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(exchange(server.port(), "GET", "/", "").status, 404);
  ServerProcess bad;
  // The start itself has to fail, and the log must still be readable afterwards so that its
  // message can be checked.
  EXPECT_FALSE(bad.start({"--web-root", "/nonexistent/zandorix-web"}));
  EXPECT_NE(bad.log().find("web root"), std::string::npos) << bad.log();
}

TEST(WebFront, PagesOfOtherOriginsAreRefusedUnlessAllowed) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--allowed-origins", "https://play.example, http://lan.example:8080"}))
      << server.log();
  // The origin of a page that came from this very server: same host and port as in the Host field
  // the helpers send. It is admitted without being on the list.
  const std::string self = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string origin;
    bool admitted;
  };
  // Origins compare without regard to case, but the port is part of them: the second listed host
  // is refused when its port 8080 is missing. Browsers send "null" for pages with an opaque
  // origin, and that matches no entry.
  const std::vector<Case> cases = {
      {"", true},  // the window client sends none
      {self, true},
      {"https://play.example", true},
      {"HTTP://LAN.EXAMPLE:8080", true},
      {"https://evil.example", false},
      {"http://lan.example", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    // An empty origin means the field is left out altogether, not sent with an empty value.
    const std::string field = c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n";
    const auto ws = upgrade(server.port(), field);
    EXPECT_EQ(ws.status, c.admitted ? 101 : 403) << c.origin << "\n" << ws.head;
    if (!c.admitted) {
      EXPECT_NE(ws.body.find("OriginNotAllowed"), std::string::npos) << ws.body;
    }

    const auto post = exchange(server.port(), "POST", "/v1/login/custom-id", field, "{}");
    // Only 403 or not 403 is compared, because the body has no customId and an admitted request
    // may still be turned down for that.
    EXPECT_EQ(post.status == 403, !c.admitted) << c.origin << "\n" << post.head;
    // CORS fields are expected only for an admitted page of another origin. The listed https
    // origin gives true; the server's own origin and a missing one give false, since neither needs
    // them.
    const bool cross = c.admitted && !c.origin.empty() && c.origin != self;
    EXPECT_EQ(post.has("access-control-allow-origin: "), cross) << c.origin << "\n" << post.head;

    const auto preflight =
        exchange(server.port(), "OPTIONS", "/v1/login/custom-id",
                 field +
                     "Access-Control-Request-Method: POST\r\n"
                     "Access-Control-Request-Headers: authorization, content-type\r\n");
    // An admitted preflight gets 204 even where no CORS fields are due, so the status and the
    // fields are checked apart.
    EXPECT_EQ(preflight.status, c.admitted ? 204 : 403) << c.origin << "\n" << preflight.head;
    EXPECT_EQ(preflight.has("access-control-allow-headers: authorization, content-type"), cross)
        << c.origin << "\n"
        << preflight.head;
  }
  EXPECT_NE(server.log().find("event=origin_refused"), std::string::npos) << server.log();
  EXPECT_NE(server.log().find("upgrade=true"), std::string::npos) << server.log();
  // Checked last, to show that the refusals above did not bring the server down.
  ASSERT_TRUE(server.running());
}

TEST(WebFront, AnyOriginWhenAllowedWithAStar) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--allowed-origins", "*"})) << server.log();
  EXPECT_EQ(upgrade(server.port(), "Origin: https://anywhere.example\r\n").status, 101);
}

// One address may send two backend requests at once here; behind the proxy each player has
// their own two, and only the proxy named trusted can say who the player is.
TEST(WebFront, PerAddressLimitsSeeThePlayerBehindATrustedProxy) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "1", "--http-burst-per-ip", "2",
                            "--trusted-proxies", "127.0.0.1"}))
      << server.log();
  auto post = [&](const std::string& forwardedFor) {
    const std::string field =
        forwardedFor.empty() ? "" : "X-Forwarded-For: " + forwardedFor + "\r\n";
    return exchange(server.port(), "POST", "/v1/login/custom-id", field, "{}").status;
  };
  // With a burst of 2, the first two posts of a player pass and the third gets 429, provided the
  // three follow quickly enough that the rate of 1 per second has not refilled the allowance. The
  // last entry carries two hops; the right one, added nearest to the server, is the one that
  // counts.
  for (const char* player : {"10.0.0.1", "10.0.0.2", "203.0.113.9, 10.0.0.3"}) {
    EXPECT_NE(post(player), 429) << player;
    EXPECT_NE(post(player), 429) << player;
    EXPECT_EQ(post(player), 429) << player;
  }
  // Without the setting the header claims nothing: all three are one address.
  ServerProcess plain;
  ASSERT_TRUE(plain.start({"--max-http-per-s-per-ip", "1", "--http-burst-per-ip", "2"}));
  std::vector<int> statuses;
  // The claims differ but the connection's address does not, so the third request exceeds the
  // shared burst of 2. Only the last status is checked.
  for (const char* claim : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
    statuses.push_back(exchange(plain.port(), "POST", "/v1/login/custom-id",
                                std::string("X-Forwarded-For: ") + claim + "\r\n", "{}")
                           .status);
  EXPECT_EQ(statuses.back(), 429);
}

TEST(WebAccess, TheClientAddressIsTheNearestUntrustedHop) {
  const server::net::ProxyTrust trust({"127.0.0.1", "10.1.1.1"});
  struct Case {
    std::string peer, forwardedFor, client;
  };
  // The list is judged from the right: trusted hops are passed over and the first other address is
  // the client. If every hop is trusted, the leftmost one remains. An entry that is no address
  // makes the result fall back to the peer. Spaces around an entry are dropped, and an IPv4 peer
  // written in its mapped IPv6 form still counts as the trusted proxy.
  const std::vector<Case> cases = {
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "198.51.100.7", "198.51.100.7"},
      {"127.0.0.1", "6.6.6.6, 198.51.100.7", "198.51.100.7"},   // the left is the player's claim
      {"127.0.0.1", "198.51.100.7, 10.1.1.1", "198.51.100.7"},  // through two proxies
      {"127.0.0.1", "10.1.1.1", "10.1.1.1"},
      {"127.0.0.1", "198.51.100.7, bogus", "127.0.0.1"},
      {"127.0.0.1", " 2001:db8::1 ", "2001:db8::1"},
      {"::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7"},
      {"127.0.0.2", "198.51.100.7", "127.0.0.2"},  // not a proxy: its header means nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(trust.clientAddress(c.peer, c.forwardedFor), c.client)
        << c.peer << " " << c.forwardedFor;
  // With an empty trust list the header is ignored, even from the local machine.
  EXPECT_EQ(server::net::ProxyTrust({}).clientAddress("127.0.0.1", "198.51.100.7"), "127.0.0.1");
}

TEST(WebAccess, OriginAndProxyListsAreCheckedAtStart) {
  using server::net::NetSettings;
  using server::net::parseSettings;
  // Keeps variables set on the machine that runs the tests from changing the result.
  auto noEnv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  // Covers both ways to pass a value, after a space and after an equals sign. The blank in front
  // and the trailing comma must vanish, leaving two origins and no empty third.
  auto ok = parseSettings({"--allowed-origins", " https://a.example ,http://b.example:81,",
                           "--trusted-proxies=10.0.0.1,::1"},
                          noEnv);
  ASSERT_TRUE(std::holds_alternative<NetSettings>(ok));
  EXPECT_EQ(std::get<NetSettings>(ok).allowedOrigins,
            (std::vector<std::string>{"https://a.example", "http://b.example:81"}));
  EXPECT_EQ(std::get<NetSettings>(ok).trustedProxies,
            (std::vector<std::string>{"10.0.0.1", "::1"}));
  // In turn: no scheme, a trailing slash, a scheme other than http or https, a host name instead
  // of an address, and an address range. The first element names its type so that the type of the
  // whole list can be deduced.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--allowed-origins", "a.example"},
        {"--allowed-origins", "https://a.example/"},
        {"--allowed-origins", "ftp://a.example"},
        {"--trusted-proxies", "proxy.local"},
        {"--trusted-proxies", "10.0.0.0/8"}})
    EXPECT_TRUE(std::holds_alternative<server::net::SettingsError>(parseSettings(bad, noEnv)))
        << bad[1];
}

TEST(WebAccess, GzipIsTakenUnlessRefused) {
  struct Case {
    const char* header;
    bool gzip;
  };
  // A weight of zero refuses in whichever way it is written, and the star stands for gzip as well.
  // Names must match as a whole, so "xgzip" does not count, and an empty header offers nothing.
  for (const Case& c : std::vector<Case>{{"gzip", true},
                                         {"gzip, deflate, br", true},
                                         {"br;q=1.0, gzip;q=0.5", true},
                                         {"*", true},
                                         {"gzip;q=0", false},
                                         {"gzip;q=0.000", false},
                                         {"deflate", false},
                                         {"", false},
                                         {"xgzip", false}})
    EXPECT_EQ(server::net::acceptsGzip(c.header), c.gzip) << c.header;
}

}  // namespace
}  // namespace zx::itest
