// Pictures from the network against a small HTTP server in this process that misbehaves on
// purpose: every bad answer gives "no picture" on a later frame, never a crash or a hang.
#include "engine/sdl/picture_download.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>

#include "engine/engine_device.h"
#include "engine/sdl/public_address.h"
#include "engine/sdl/sdl_system.h"

namespace zx::sdl {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The bytes come by way of a temporary file because the picture is saved to a path. The file name
// depends only on the process id, so two calls must not overlap; the tests finish calling this
// before their server's threads start.
std::string pngOf(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
  const fs::path path =
      fs::temp_directory_path() / ("zx-pic-" + std::to_string(::getpid()) + ".png");
  EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove(path);
  return bytes;
}

// A PNG header that claims 100,000 pixels a side: a tiny file that would unpack into gigabytes.
std::string bombHeader() {
  // Starting from a real PNG keeps the signature and chunk layout believable, so only the claimed
  // size is out of the ordinary.
  std::string b = pngOf(4, 4);
  const unsigned v = 100000;
  // Width sits at byte 16 and height at byte 20, after the 8-byte signature and the first chunk's
  // 4-byte length and 4-byte type. Both are big-endian: 100000 is 0x000186A0, so the shifts 24,
  // 16, 8 and 0 write 00 01 86 A0.
  for (size_t at : {16u, 20u})
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return b;
}

// One thread per connection; "slow" holds the connection open without answering.
class TestWebServer {
 public:
  // Port 0 lets the system pick a free port, which is read back for url(). Listening starts before
  // the thread does, so a client may connect as soon as the constructor returns.
  explicit TestWebServer(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {
    acceptor_.open(tcp::v4());
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accepting_ = std::thread([this] { acceptLoop(); });
  }
  // The order matters: stopping_ is set first, so that the connection made next to wake accept()
  // is taken as the signal to leave.
  ~TestWebServer() {
    stopping_ = true;
    boost::system::error_code ignored;
    {  // wakes the blocking accept
      tcp::socket poke(io_);
      poke.connect({asio::ip::make_address("127.0.0.1"), port_}, ignored);
    }
    // Once this join returns, no further socket or worker can be added.
    accepting_.join();
    acceptor_.close(ignored);
    std::lock_guard lock(mutex_);
    for (auto& s : sockets_) s->close(ignored);
    for (auto& t : workers_) t.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Counts requests whose headers arrived in full, whatever the answer was. A path never asked for
  // gives 0.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  // Each connection gets its own socket, shared between sockets_ and the worker's lambda, so it
  // lives as long as either needs it.
  void acceptLoop() {
    while (!stopping_) {
      auto socket = std::make_shared<tcp::socket>(io_);
      boost::system::error_code ec;
      acceptor_.accept(*socket, ec);
      // The destructor's wake-up connection is a successful accept, so the flag has to be looked
      // at here as well as in the loop condition.
      if (ec || stopping_) return;
      std::lock_guard lock(mutex_);
      sockets_.push_back(socket);
      workers_.emplace_back([this, socket] { serve(*socket); });
    }
  }
  // Answers one request per connection. The socket stays open in sockets_ after the reply, so each
  // reply carries a Content-Length to tell the client where the body ends.
  void serve(tcp::socket& socket) {
    boost::system::error_code ec;
    asio::streambuf buffer;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    // A connection that ends before the blank line is neither counted nor answered.
    if (ec) return;
    std::istream in(&buffer);
    std::string method, path;
    in >> method >> path;
    {
      std::lock_guard lock(mutex_);
      // Counted before any reply is chosen, so redirects, 404s and the slow path count too, and
      // the number is up to date by the time the client has its answer.
      ++hits_[path];
    }
    std::string reply;
    if (path == "/slow.png") {
      // Polling every 5 ms lets the worker notice the shutdown soon, so the destructor's join does
      // not wait on a request that never gets a reply.
      while (!stopping_ && socket.is_open())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    } else if (path == "/loop") {
      reply = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
    } else if (path == "/moved") {
      reply = "HTTP/1.1 301 Moved\r\nLocation: " + url("/ok.png") + "\r\nContent-Length: 0\r\n\r\n";
    } else if (path == "/to-file") {
      reply = "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n";
    } else if (auto it = routes_.find(path); it != routes_.end()) {
      reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
              "\r\n\r\n" + it->second;
    } else {
      reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    asio::write(socket, asio::buffer(reply), ec);
  }

  // Not changed once the accepting thread runs, so the workers look paths up without the lock.
  std::map<std::string, std::string> routes_;
  // Must be declared before acceptor_, which is built from it.
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accepting_;
  // Guards sockets_, workers_ and hits_, which the accepting thread, the workers and the test
  // thread share.
  std::mutex mutex_;
  std::vector<std::shared_ptr<tcp::socket>> sockets_;
  std::vector<std::thread> workers_;
  std::map<std::string, int> hits_;
};

// Gives each test an empty directory, cleared beforehand too in case an earlier run left one under
// the same process id. Downloaders are locals of the tests, so they are gone before the device and
// the directory are.
class PictureDownloadTest : public ::testing::Test {
 protected:
  PictureDownloadTest() {
    dir = fs::temp_directory_path() / ("zx-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PictureDownloadTest() override { fs::remove_all(dir); }

  // Frames run until the answer is there; real sockets answer in real time.
  template <class Downloader>
  std::optional<PictureRef> fetch(Downloader& downloader, const std::string& url) {
    // Two levels of "nothing": an empty optional means no answer came, while an optional holding
    // null means the answer was "no picture".
    std::optional<PictureRef> got;
    // The two classes name the call differently. The branch not taken is discarded at compile
    // time, so neither class needs the other's method.
    if constexpr (std::is_same_v<Downloader, SdlSystem>)
      downloader.downloadPicture(url, [&](PictureRef p) { got = p; });
    else
      downloader.download(url, [&](PictureRef p) { got = p; });
    EXPECT_FALSE(got) << "never inside the call";
    // Far longer than the 300 ms download timeout, so a hang shows up as an empty result instead
    // of a stuck test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < deadline) {
      DeviceScope scope(device);
      device.runFrame(1.f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }

  fs::path dir;
  EngineDevice device{{.name = "pictures", .dataDir = "", .seed = 1}};
  // The test server is on loopback, which only tests and development may reach.
  FetchLimits limits{.maxBytes = 64 * 1024,
                     .timeout = std::chrono::milliseconds(300),
                     .maxRedirects = 3,
                     .allowPrivateAddresses = true};
};

// An opponent's picture address must not make this device knock on its own machine or network.
TEST_F(PictureDownloadTest, PicturesOnThisMachineOrItsNetworkAreRefused) {
  TestWebServer web({{"/ok.png", pngOf(4, 4)}});
  FetchLimits outside = limits;
  // The only change from the shared limits, so a refusal here can come from nothing but the
  // address rule.
  outside.allowPrivateAddresses = false;
  SdlSystem system(device, dir.string(), outside);
  // The same server under a name, so the check has to judge the address the name resolves to and
  // not just the text of the URL.
  std::string byName = web.url("/ok.png");
  byName.replace(byName.find("127.0.0.1"), 9, "localhost");
  for (const std::string& url : {web.url("/ok.png"), byName, web.url("/moved")}) {
    auto got = fetch(system, url);
    ASSERT_TRUE(got.has_value()) << url;
    EXPECT_EQ(*got, nullptr) << url;
  }
  EXPECT_EQ(web.hits("/ok.png") + web.hits("/moved"), 0) << "refused before connecting";
}

TEST(PublicAddress, LoopbackPrivateLinkLocalAndMulticastAreNotPublic) {
  namespace ip = boost::asio::ip;
  for (const char* a : {"127.0.0.1",
                        "127.1.2.3",
                        "10.0.0.1",
                        "172.16.0.1",
                        "172.31.255.255",
                        "192.168.1.1",
                        "169.254.169.254",
                        "100.64.0.1",
                        "0.0.0.0",
                        "224.0.0.1",
                        "239.255.255.250",
                        "255.255.255.255",
                        "::",
                        "::1",
                        "fe80::1",
                        "fc00::1",
                        "fd12:3456::1",
                        "ff02::1",
                        "::ffff:127.0.0.1",
                        "::ffff:192.168.0.1"})
    EXPECT_FALSE(isPublicAddress(ip::make_address(a))) << a;
  for (const char* a : {"8.8.8.8", "1.1.1.1", "172.32.0.1", "100.128.0.1", "193.0.0.1",
                        "2001:4860:4860::8888", "::ffff:8.8.4.4"})
    EXPECT_TRUE(isPublicAddress(ip::make_address(a))) << a;
}

TEST_F(PictureDownloadTest, TheCacheKeepsWithinItsBoundDroppingTheLeastRecentlyUsed) {
  const std::string picture = pngOf(16, 16);
  TestWebServer web({{"/a.png", picture}, {"/b.png", pngOf(16, 15)}, {"/c.png", pngOf(15, 16)}});
  const fs::path cache = dir / "cache";
  // The three files are nearly the same size, so two and a half times one holds two but not three.
  // At 80 bytes each the bound would be 200: two take 160, a third would make 240.
  const auto bound = picture.size() * 5 / 2;  // room for two
  auto downloads = std::make_shared<PictureDownloads>(device, cache.string(), limits, bound);
  ASSERT_TRUE(fetch(*downloads, web.url("/a.png")).value_or(nullptr));
  ASSERT_TRUE(fetch(*downloads, web.url("/b.png")).value_or(nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // file times apart
  // This use makes /b.png the oldest entry, although /a.png was stored first. Dropping by order of
  // arrival would remove the wrong file.
  ASSERT_TRUE(fetch(*downloads, web.url("/a.png")).value_or(nullptr)) << "from the cache: used";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fetch(*downloads, web.url("/c.png")).value_or(nullptr));
  std::uintmax_t total = 0;
  for (const auto& f : fs::directory_iterator(cache)) total += f.file_size();
  EXPECT_LE(total, bound);
  EXPECT_TRUE(fs::exists(downloads->cachePath(web.url("/a.png"))));
  EXPECT_FALSE(fs::exists(downloads->cachePath(web.url("/b.png")))) << "the least recently used";
  EXPECT_TRUE(fs::exists(downloads->cachePath(web.url("/c.png"))));
  // One request for two fetches: the second came from the disk.
  EXPECT_EQ(web.hits("/a.png"), 1);
}

TEST_F(PictureDownloadTest, AGoodPictureArrivesDecodedAndIsThenServedFromTheCache) {
  TestWebServer web({{"/ok.png", pngOf(20, 10)}});
  SdlSystem system(device, dir.string(), limits);
  for (const char* path : {"/ok.png", "/moved"}) {
    auto got = fetch(system, web.url(path));
    ASSERT_TRUE(got && *got) << path;
    EXPECT_EQ((*got)->width(), 20);
    EXPECT_EQ((*got)->height(), 10);
    // Pixels are packed red first, alpha last: 200, 40, 40, 255 is C8 28 28 FF, the colour pngOf
    // fills with.
    EXPECT_EQ((*got)->pixels()[0], 0xC82828FFu);
  }
  // One hit is direct and one comes through /moved. The cache goes by the address asked for, not
  // the one a redirect ends at, so the second fetch still reached the server.
  EXPECT_EQ(web.hits("/ok.png"), 2);

  auto again = fetch(system, web.url("/ok.png"));
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(web.hits("/ok.png"), 2) << "second time from the cache";

  // A damaged cache entry is dropped and fetched anew.
  PictureDownloads probe(device, (dir / "picture-cache").string(), limits);
  // The probe only works out the file name. Its directory has to be the one the system uses under
  // dir, which the next check confirms.
  const std::string cached = probe.cachePath(web.url("/ok.png"));
  ASSERT_TRUE(fs::exists(cached));
  // The temporary stream closes at the end of the statement, so the damage is on disk before the
  // next fetch.
  std::ofstream(cached, std::ios::trunc) << "rubbish";
  auto refetched = fetch(system, web.url("/ok.png"));
  ASSERT_TRUE(refetched && *refetched);
  EXPECT_EQ(web.hits("/ok.png"), 3);
}

TEST_F(PictureDownloadTest, HostileOrBrokenAnswersGiveNoPicture) {
  const std::string good = pngOf(8, 8);
  // One byte over the limit, 65537 against 65536, tests the bound at its edge.
  TestWebServer web({{"/big.png", std::string(limits.maxBytes + 1, 'x')},
                     {"/text.png", "<html>not a picture</html>"},
                     {"/bomb.png", bombHeader()},
                     {"/truncated.png", good.substr(0, good.size() / 2)}});
  SdlSystem system(device, dir.string(), limits);
  for (const char* path : {"/big.png", "/text.png", "/bomb.png", "/truncated.png", "/missing.png",
                           "/slow.png", "/loop", "/to-file"}) {
    auto got = fetch(system, web.url(path));
    ASSERT_TRUE(got.has_value()) << path << ": no answer";
    EXPECT_EQ(*got, nullptr) << path;
  }
  // TLS to a server that speaks plain HTTP: the handshake fails, nothing else happens.
  std::string https = web.url("/ok.png");
  // Only the scheme changes. The port stays, so the client begins TLS with the plain server.
  https.replace(0, 4, "https");
  auto got = fetch(system, https);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, nullptr);
  // The first request plus three followed redirects make four hits; the next redirect is not
  // followed.
  EXPECT_EQ(web.hits("/loop"), limits.maxRedirects + 1);
  EXPECT_TRUE(!fs::exists(dir / "picture-cache") || fs::is_empty(dir / "picture-cache"))
      << "nothing bad is kept";
}

TEST_F(PictureDownloadTest, NothingArrivesAfterTheSystemIsGone) {
  TestWebServer web({});
  bool called = false;
  {
    // The system is destroyed at the end of this block while its request is still waiting. The
    // server outlives it and keeps the connection unanswered.
    SdlSystem system(device, "", limits);
    system.downloadPicture(web.url("/slow.png"), [&](PictureRef) { called = true; });
  }
  // Gives a callback left in the device's queue thirty chances to show itself.
  for (int i = 0; i < 30; ++i) {
    DeviceScope scope(device);
    device.runFrame(1.f / 60);
  }
  EXPECT_FALSE(called);
}

TEST(PictureHeaders, SizesAreReadFromTheFormatsOwnHeaders) {
  const std::string png = pngOf(33, 7);
  auto h = readPictureHeader(png);
  ASSERT_TRUE(h);
  EXPECT_STREQ(h->type, "PNG");
  EXPECT_EQ(h->width, 33);
  EXPECT_EQ(h->height, 7);
  // JPEG: SOI, an APP0 segment to skip, then SOF0 with height 300 and width 200.
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\x2C\x00\xC8\x03",
                         18);
  // The APP0 length of 4 includes its own two bytes, so two more are skipped to reach SOF0. There
  // 01 2C is the height, 300, and 00 C8 the width, 200; height comes first.
  h = readPictureHeader(jpeg);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->width, 200);
  EXPECT_EQ(h->height, 300);
  // GIF sizes are little-endian, width first: 10 00 is 16 and 20 00 is 32. The explicit length
  // keeps the zero bytes in the string.
  h = readPictureHeader(std::string("GIF89a\x10\x00\x20\x00", 10));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->width, 16);
  EXPECT_EQ(h->height, 32);
  // Nothing at all, a JPEG segment with the impossible length 0, an unknown format, and a PNG cut
  // after its width but before its height.
  for (const std::string& bad : {std::string(), std::string("\xFF\xD8\xFF\xE0\x00\x00", 6),
                                 std::string("BM...."), png.substr(0, 20)})
    EXPECT_FALSE(readPictureHeader(bad));
}

TEST(WebAddresses, OnlyHttpAndHttpsWithAHostAreTaken) {
  auto a = parseWebAddress("https://pics.test:8443/a/b.png?x=1#frag");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->tls);
  EXPECT_EQ(a->host, "pics.test");
  EXPECT_EQ(a->port, "8443");
  // The query goes to the server; the fragment does not.
  EXPECT_EQ(a->target, "/a/b.png?x=1");
  EXPECT_EQ(parseWebAddress("http://[::1]/p")->host, "::1");
  EXPECT_EQ(parseWebAddress("http://h")->target, "/");
  for (const char* bad :
       {"file:///etc/passwd", "ftp://h/x", "http://", "http://user:pw@h/x", "http://h:99999/",
        "http://h:8x/", "http://h/a b", "http://h/\r\nX: y", "/local/path.png"})
    EXPECT_FALSE(parseWebAddress(bad)) << bad;
  const WebAddress from = *parseWebAddress("https://h:1/a");
  EXPECT_EQ(resolveRedirect(from, "/b")->target, "/b");
  EXPECT_TRUE(resolveRedirect(from, "/b")->tls);
  // Two leading slashes name another host, not a path on this one, and are refused.
  EXPECT_FALSE(resolveRedirect(from, "//other/b"));
  EXPECT_FALSE(resolveRedirect(from, "file:///x"));
}

}  // namespace
}  // namespace zx::sdl
