#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "bench/load/load_worker.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <random>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "protocol/room_codec.h"

namespace zx::load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace rm = protocol::room;
using tcp = asio::ip::tcp;

namespace {

// Eight hex digits of sequence number and twelve of due time.
constexpr std::size_t kPayloadBytes = 20;
// A client with more than this waiting drops its due events instead of growing the buffer.
constexpr std::size_t kMaxPendingBytes = 64 * 1024;
constexpr unsigned kConnectsInFlight = 64;
constexpr std::uint8_t kEventCode = 1;

// Fills from the last digit backwards with leading zeros: 26 in 4 digits becomes 001a. Higher
// digits are cut off.
void putHex(std::uint8_t* out, std::uint64_t value, int digits) {
  static const char* hex = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(hex[value & 15]);
    value >>= 4;
  }
}

// Accepts lowercase only, the form putHex() writes. After false, `value` holds a partial result.
bool getHex(const std::uint8_t* in, int digits, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const std::uint8_t c = in[i];
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= c - '0';
    else if (c >= 'a' && c <= 'f')
      value |= c - 'a' + 10;
    else
      return false;
  }
  return true;
}

// RaiseEvent{code, text payload} written straight into the send buffer (layout in
// docs/protocol.md): no allocation per event.
void appendEvent(std::vector<std::uint8_t>& out, std::uint32_t seq, std::int64_t sentUs) {
  // Version and opcode take 2 bytes, event code 1, content type 1, text length 2 and payload 20:
  // 26 in all, without the 4-byte length in front.
  const std::uint32_t size = 2 + 1 + 1 + 2 + kPayloadBytes;
  const std::size_t at = out.size();
  out.resize(at + 4 + size);
  std::uint8_t* p = out.data() + at;
  // Little-endian length; 26 fits the low byte, so the other three are zero.
  p[0] = static_cast<std::uint8_t>(size);
  p[1] = p[2] = p[3] = 0;
  p[4] = protocol::kWireVersion;
  p[5] = 0x09;  // RaiseEvent
  p[6] = kEventCode;
  p[7] = 2;  // content: text
  p[8] = kPayloadBytes;
  p[9] = 0;
  putHex(p + 10, seq, 8);
  // Twelve hex digits hold 48 bits, which is almost nine years of microseconds.
  putHex(p + 18, static_cast<std::uint64_t>(sentUs), 12);
}

// An owned descriptor.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int f) : fd(f) {
    if (fd < 0) throw std::runtime_error(std::string("load worker: ") + std::strerror(errno));
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { ::close(fd); }
};

// The next send due, in the thread's queue of sends.
struct DueSend {
  std::int64_t atUs;
  Client* client;
  bool operator>(const DueSend& o) const { return atUs > o.atUs; }
};

// What one read takes at most; the thread's, shared by its sockets.
constexpr std::size_t kReadBytes = 64 * 1024;
// Without a poll interval: sends due within this much of each other go out on one wake-up.
constexpr std::int64_t kSendSlackUs = 200;
// The longest the loop sleeps: step changes and a stop are noticed within it.
constexpr std::int64_t kMaxSleepUs = 1000;

}  // namespace

struct LoadWorker::Impl {
  Shared& shared;
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  unsigned asioJobs = 0;  // logins and upgrades under way: the io_context needs polling
  OwnedFd epoll{::epoll_create1(EPOLL_CLOEXEC)};
  OwnedFd wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};  // other threads' posts
  std::mutex inboxMutex;
  std::vector<std::function<void()>> inbox;
  std::atomic<bool> stopRequested{false};
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::unique_ptr<Room>> rooms;
  std::deque<Client*> toConnect;
  unsigned connecting = 0;
  std::priority_queue<DueSend, std::vector<DueSend>, std::greater<>> sends;
  // The window `sends` was made for: its step, start and rooms sending.
  std::uint32_t sendsStep = UINT32_MAX;
  std::int64_t sendsStart = 0;
  std::uint32_t sendsRooms = 0;
  std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(kReadBytes);
  WorkerTotals totals;
  std::int64_t periodUs;
  std::thread thread;
  // Read by other threads while running; written by this one only.
  std::atomic<std::uint64_t> delivered{0};
  std::array<std::atomic<std::uint64_t>, Shared::kMaxSteps> arrivedInWindow{};

  Impl(Shared& s, const std::vector<std::uint32_t>& indexes)
      : shared(s), periodUs(static_cast<std::int64_t>(1e6 / s.options.rate)) {
    const std::uint32_t roomSize = s.options.roomSize;
    for (std::uint32_t index : indexes) {
      auto c = std::make_unique<Client>();
      c->index = index;
      c->mask = static_cast<std::uint32_t>(std::mt19937(index * 2654435761u + 1)());
      c->seats =
          s.options.randomJoin ? s.options.tables[index % s.options.tables.size()] : roomSize;
      c->key = tableKey(c->seats);
      if (index % roomSize == 0 || rooms.empty()) {
        rooms.push_back(std::make_unique<Room>());
        rooms.back()->index = index / roomSize;
        rooms.back()->name = s.options.idPrefix + "-room-" + std::to_string(index / roomSize);
      }
      c->room = rooms.back().get();
      c->phaseUs = phaseOf(*c->room, static_cast<std::uint32_t>(c->room->members.size()));
      c->room->members.push_back(c.get());
      clients.push_back(std::move(c));
    }
    totals.steps.resize(Shared::kMaxSteps);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = nullptr;  // the wake-up descriptor
    if (::epoll_ctl(epoll.fd, EPOLL_CTL_ADD, wake.fd, &e) != 0)
      throw std::runtime_error("load worker: epoll_ctl failed");
    thread = std::thread([this] { run(); });
  }

  // Any thread: runs `step` on this one.
  void postHere(std::function<void()> step) {
    {
      std::lock_guard lock(inboxMutex);
      inbox.push_back(std::move(step));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake.fd, &one, sizeof one);
  }

  void runInbox() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(wake.fd, &count, sizeof count);
    std::vector<std::function<void()>> steps;
    {
      std::lock_guard lock(inboxMutex);
      steps.swap(inbox);
    }
    for (auto& step : steps) step();
  }

  // With a poll interval, the thread wakes once per interval, sends what fell due and reads
  // what arrived meanwhile in one batch: neither the server's writes nor this thread pay a
  // wake-up per message, and a send waits at most the interval. Without one it sleeps in epoll
  // until the next send is due, woken by every arrival.
  void run() {
    std::array<epoll_event, 256> events;
    const std::int64_t pollUs = shared.options.pollUs;
    std::int64_t nextPoll = shared.nowUs();
    while (!stopRequested.load(std::memory_order_relaxed)) {
      if (asioJobs > 0) ioc.poll();
      const std::int64_t now = sendDue(shared.nowUs());
      std::int64_t sleepUs = kMaxSleepUs;
      if (pollUs > 0) {
        nextPoll = std::max(nextPoll + pollUs, now);
        sleepUs = 0;
      } else if (!sends.empty()) {
        sleepUs = std::min(sleepUs, sends.top().atUs + kSendSlackUs - now);
      }
      if (asioJobs > 0) sleepUs = std::min<std::int64_t>(sleepUs, 100);
      if (shared.options.busyPoll || sleepUs < 0) sleepUs = 0;
      const timespec timeout{0, static_cast<long>(sleepUs * 1000)};
      const int n = ::epoll_pwait2(epoll.fd, events.data(), static_cast<int>(events.size()),
                                   &timeout, nullptr);
      for (int i = 0; i < n; ++i) {
        auto* c = static_cast<Client*>(events[i].data.ptr);
        if (!c) {
          runInbox();
          continue;
        }
        if (events[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) readFrom(*c);
        if (c->alive && (events[i].events & EPOLLOUT)) writeOut(*c);
      }
      if (pollUs > 0 && n < static_cast<int>(events.size()))
        pause(std::min<std::int64_t>(nextPoll - shared.nowUs(), asioJobs > 0 ? 100 : pollUs));
    }
  }

  void pause(std::int64_t us) {
    if (shared.options.busyPoll || us <= 0) return;
    const timespec t{0, static_cast<long>(us * 1000)};
    ::nanosleep(&t, nullptr);
  }

  // Rooms start at random points of the period (the same on every run); within a room the
  // members send together (burst) or evenly one after another (spread).
  std::int64_t phaseOf(const Room& room, std::uint32_t member) const {
    std::mt19937 random(12345 + room.index);
    const std::int64_t roomPhase =
        std::uniform_int_distribution<std::int64_t>(0, periodUs - 1)(random);
    if (shared.options.timing == LoadOptions::Timing::Burst) return roomPhase;
    // With period 1000000, room size 4 and room phase 900000, member 2 gets 1400000 % 1000000 =
    // 400000.
    return (roomPhase + periodUs * member / shared.options.roomSize) % periodUs;
  }

  tcp::endpoint endpoint() const {
    return tcp::endpoint(asio::ip::make_address(shared.options.host), shared.options.port);
  }

  // ---- logins over HTTP, one keep-alive connection per login loop ----
  struct HttpLink {
    explicit HttpLink(asio::io_context& io) : stream(io) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    bool open = false;
  };

  // Strings are taken by value so that they live in the coroutine frame across suspensions.
  // Network errors and statuses other than 200 leave as exceptions, which loginLoop() catches.
  asio::awaitable<nlohmann::json> post(HttpLink& link, std::string path, std::string body,
                                       std::string ticket) {
    if (!link.open) {
      link.stream.expires_after(std::chrono::seconds(30));
      co_await link.stream.async_connect(endpoint(), asio::use_awaitable);
      link.open = true;
    }
    http::request<http::string_body> req(http::verb::post, path, 11);
    req.set(http::field::host, shared.options.host);
    if (!ticket.empty()) req.set(http::field::authorization, "Bearer " + ticket);
    req.body() = std::move(body);
    req.prepare_payload();
    // One deadline covers the write and the read together, as it is not renewed between them.
    link.stream.expires_after(std::chrono::seconds(60));
    co_await http::async_write(link.stream, req, asio::use_awaitable);
    http::response<http::string_body> res;
    co_await http::async_read(link.stream, link.buffer, res, asio::use_awaitable);
    if (!res.keep_alive()) {
      link.stream.close();
      link.open = false;
    }
    if (res.result_int() != 200) throw std::runtime_error(path + " answered " + res.body());
    co_return nlohmann::json::parse(res.body());
  }

  asio::awaitable<void> loginLoop() {
    HttpLink link(ioc);
    for (;;) {
      const std::uint32_t i = shared.nextLogin.fetch_add(1);
      if (i >= shared.options.clients) co_return;
      Credentials& cred = shared.credentials[i];
      try {
        const std::string customId = shared.options.idPrefix + "-" + std::to_string(i);
        // Plain strings, not literals: g++ 12 cannot keep arrays in a coroutine frame.
        std::string loginPath = "/v1/login/custom-id", tokenPath = "/v1/realtime-token", none;
        std::string coinsPath = "/v1/coins/initial", noBody = "{}";
        std::string loginBody = nlohmann::json{{"customId", customId}}.dump();
        std::string tokenBody = nlohmann::json{{"appId", shared.options.appId}}.dump();
        nlohmann::json login = co_await post(link, loginPath, loginBody, none);
        cred.playerId = login.at("playerId").get<std::string>();
        const std::string ticket = login.at("sessionTicket").get<std::string>();
        // A new account's coins, as the game books them: the server seats only those who can
        // pay the table's stake.
        co_await post(link, coinsPath, noBody, ticket);
        nlohmann::json token = co_await post(link, tokenPath, tokenBody, ticket);
        cred.token = token.at("token").get<std::string>();
        cred.ok = true;
      } catch (const std::exception& e) {
        if (shared.failed.fetch_add(1) < 5)
          std::fprintf(stderr, "login %u failed: %s\n", i, e.what());
        link.stream.close();
        link.open = false;
      }
      shared.loginsDone.fetch_add(1);
    }
  }

  // ---- room clients ----
  void connectMore() {
    while (connecting < kConnectsInFlight && !toConnect.empty()) {
      Client* c = toConnect.front();
      toConnect.pop_front();
      ++connecting;
      spawn(runClient(*c));
    }
  }

  // Over IPv4 loopback, clients come from many 127.x addresses (500 per address), so the
  // server's per-address limit applies as it would to real players and source ports last.
  void bindSource(tcp::socket& socket, std::uint32_t index) {
    const auto server = asio::ip::make_address(shared.options.host);
    // The socket stays unopened here; async_connect opens it with the endpoint's protocol.
    if (!server.is_v4()) return;
    const std::uint32_t k = index / 500;
    // Client 1234 has k = 2 and binds 127.1.0.3. The last octet stays within 1 to 250, avoiding 0
    // and 255.
    const asio::ip::address_v4 source((127u << 24) | (1u << 16) | ((k / 250) << 8) | (k % 250 + 1));
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(source, 0));
  }

  void settleConnect() {
    --connecting;
    connectMore();
  }

  // A login or an upgrade: counted while under way, since only then is the io_context polled.
  void spawn(asio::awaitable<void> job) {
    ++asioJobs;
    asio::co_spawn(ioc, std::move(job), [this](std::exception_ptr) { --asioJobs; });
  }

  // Beast does the upgrade; then the socket leaves the io_context for the epoll loop (the server
  // says nothing before the Connect below, so Beast holds no bytes of it).
  asio::awaitable<void> runClient(Client& c) {
    const Credentials& cred = shared.credentials[c.index];
    try {
      if (!cred.ok) throw std::runtime_error("no credentials");
      beast::websocket::stream<tcp::socket> ws(ioc);
      bindSource(ws.next_layer(), c.index);
      co_await ws.next_layer().async_connect(endpoint(), asio::use_awaitable);
      ws.next_layer().set_option(tcp::no_delay(true));
      co_await ws.async_handshake(shared.options.host, "/v1/room", asio::use_awaitable);
      c.fd = ws.next_layer().release();
      if (::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the socket non-blocking");
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.ptr = &c;
      if (::epoll_ctl(epoll.fd, EPOLL_CTL_ADD, c.fd, &e) != 0)
        throw std::runtime_error("cannot watch the socket");
      c.alive = true;
      queue(c, rm::ClientMessage{rm::Connect{shared.options.appId, "1.4", cred.playerId,
                                             cred.playerId, cred.token}});
    } catch (const std::exception& e) {
      lose(c, e.what());
    }
    settleConnect();
  }

  // The connection ended or failed: counted unless the run is over.
  void lose(Client& c, const std::string& why) {
    c.alive = false;
    if (c.fd >= 0) {
      ::close(c.fd);  // also leaves the epoll set
      c.fd = -1;
    }
    if (shared.stopping.load()) return;
    ++totals.errors;
    if (!c.full) shared.failed.fetch_add(1);
    if (totals.errors < 5) std::fprintf(stderr, "client %u: %s\n", c.index, why.c_str());
  }

  // Once per wake-up: level-triggered epoll reports the socket again if this read left bytes.
  void readFrom(Client& c) {
    const ssize_t n = ::recv(c.fd, readBuffer.data(), readBuffer.size(), 0);
    if (n == 0) return lose(c, "the server closed the connection");
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      return lose(c, std::strerror(errno));
    }
    const std::int64_t now = shared.nowUs();
    const auto bytes =
        std::span<const std::uint8_t>(readBuffer.data(), static_cast<std::size_t>(n));
    bool closed = false;
    const bool whole = c.frames.feed(bytes, [&](const WsFrame& f) {
      if (closed) return;
      switch (f.op) {
        case WsOp::Binary:
          if (!f.final) {
            ++totals.errors;  // the server sends every batch as one frame
            return;
          }
          return handleMessage(c, f.payload, now);
        case WsOp::Ping:
          appendClientFrame(c.control, WsOp::Pong, f.payload, c.mask);
          return;
        case WsOp::Close:
          closed = true;
          return;
        default:
          ++totals.errors;
          return;
      }
    });
    if (!whole) return lose(c, "bad WebSocket framing: " + c.frames.error());
    if (closed) return lose(c, "the server closed the WebSocket");
    flush(c);
  }

  void handleMessage(Client& c, std::span<const std::uint8_t> bytes, std::int64_t now) {
    while (!bytes.empty()) {
      auto frame = protocol::nextFrame(bytes);
      if (!frame) {
        ++totals.errors;
        return;
      }
      const auto& f = frame.value();
      if (f.opcode == 0x4F && f.body.size() == 1 + 1 + 2 + kPayloadBytes + 4 && f.body[1] == 2) {
        onEvent(c, f.body, now);
        continue;
      }
      auto message = rm::decodeServer(f);
      if (!message) {
        ++totals.errors;
        return;
      }
      onControl(c, message.value());
    }
  }

  // The step whose window the event was due in.
  StepTotals* stepOf(std::int64_t dueUs) {
    // Walks from the newest step down to 0, as `k--` is tested before it decrements. Using the due
    // time keeps a late arrival in the step that sent it; a time between windows or before the
    // first gives null.
    for (std::uint32_t k = shared.step.load(std::memory_order_relaxed) + 1; k-- > 0;) {
      const auto& w = shared.windows[k];
      if (dueUs >= w.startUs.load(std::memory_order_relaxed))
        return dueUs < w.stopUs.load(std::memory_order_relaxed) ? &totals.steps[k] : nullptr;
    }
    return nullptr;
  }

  void countArrival(std::int64_t now) {
    // With a single writer, a relaxed load and store are enough and spare an atomic increment.
    delivered.store(delivered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Throughput goes by arrival time, unlike latency, which goes to the step the event was due
    // in.
    const std::uint32_t k = shared.step.load(std::memory_order_relaxed);
    const auto& w = shared.windows[k];
    if (now >= w.startUs.load(std::memory_order_relaxed) &&
        now < w.stopUs.load(std::memory_order_relaxed)) {
      ++totals.steps[k].deliveredInWindow;
      arrivedInWindow[k].store(totals.steps[k].deliveredInWindow, std::memory_order_relaxed);
    }
  }

  void onEvent(Client& c, std::span<const std::uint8_t> body, std::int64_t now) {
    std::uint64_t seq = 0, sentUs = 0;
    const std::uint8_t* text = body.data() + 4;
    const std::uint8_t* a = body.data() + 4 + kPayloadBytes;
    const std::int32_t actor = std::int32_t(a[0]) | std::int32_t(a[1]) << 8 |
                               std::int32_t(a[2]) << 16 | std::int32_t(a[3]) << 24;
    // The actor indexes `received` and `nextSeq`, so its range is checked before either is
    // touched.
    if (!getHex(text, 8, seq) || !getHex(text + 8, 12, sentUs) || actor < 1 || actor > 16) {
      ++totals.errors;
      return;
    }
    if (StepTotals* step = stepOf(static_cast<std::int64_t>(sentUs)))
      step->latency.record(now - static_cast<std::int64_t>(sentUs));
    countArrival(now);
    ++c.received[actor];
    // A gap moves the expectation forward, so only an event behind a number already seen is
    // reordered: 0, 2, 1 counts one. Missing events are left to computeLoss().
    if (seq >= c.nextSeq[actor])
      c.nextSeq[actor] = static_cast<std::uint32_t>(seq + 1);
    else
      ++totals.reordered;
  }

  // Matchmaking as the game does it: random join on the key, else a room of one's own.
  void onMatchmaking(Client& c, const rm::ServerMessage& m) {
    if (onMembership(c, m)) return;
    if (std::holds_alternative<rm::Connected>(m)) {
      c.connected = true;
      shared.connected.fetch_add(1);
      // The clock starts at the random join, so the join latency includes a NoMatch answer and the
      // Create that follows it.
      c.requestUs = shared.nowUs();
      queue(c, rm::ClientMessage{rm::JoinRandom{{{"m", c.key}}}});
    } else if (auto* f = std::get_if<rm::JoinRandomFailed>(&m)) {
      if (f->reason != rm::Errc::NoMatch) {
        ++totals.errors;
        shared.failed.fetch_add(1);
        return;
      }
      const auto seats = static_cast<std::uint8_t>(c.seats);
      queue(c, rm::ClientMessage{rm::Create{"", seats, {{"m", c.key}}, {"m"}, true, true}});
    } else if (auto* j = std::get_if<rm::Joined>(&m)) {
      totals.joinLatency.record(shared.nowUs() - c.requestUs);
      if (++c.joinedCount > 1) ++totals.seatedTwice;
      auto key = j->room.properties.find("m");
      if (key == j->room.properties.end() || key->second != c.key) ++totals.wrongKey;
      totals.placements.push_back({j->room.name, c.key, c.seats});
      c.ownActor = j->room.ownActor;
      c.members = static_cast<std::uint32_t>(j->room.members.size());
      shared.seated.fetch_add(1);
      checkFull(c);
    } else if (std::holds_alternative<rm::CreateFailed>(m)) {
      ++totals.errors;
      shared.failed.fetch_add(1);
    }
  }

  // Members coming and going and server errors: the same in both modes. False: not one of them.
  bool onMembership(Client& c, const rm::ServerMessage& m) {
    if (std::holds_alternative<rm::MemberEntered>(m)) {
      ++c.members;
      checkFull(c);
    } else if (std::holds_alternative<rm::MemberLeft>(m)) {
      --c.members;
      // Members are expected to stay until the run is stopping.
      if (!shared.stopping.load()) ++totals.errors;
    } else if (auto* e = std::get_if<rm::Error>(&m)) {
      ++totals.errors;
      if (totals.errors < 5)
        std::fprintf(stderr, "client %u: server error %s\n", c.index, e->message.c_str());
    } else {
      return false;
    }
    return true;
  }

  void onControl(Client& c, const rm::ServerMessage& m) {
    if (shared.options.randomJoin) return onMatchmaking(c, m);
    if (onMembership(c, m)) return;
    Room& room = *c.room;
    if (std::holds_alternative<rm::Connected>(m)) {
      c.connected = true;
      shared.connected.fetch_add(1);
      // The first member creates the room and the others wait, since a join needs the room to
      // exist. Those connected before it exists are sent in when the creator's Joined arrives;
      // later ones join at once.
      if (&c == room.members.front()) {
        const auto size = static_cast<std::uint8_t>(shared.options.roomSize);
        queue(c, rm::ClientMessage{rm::Create{room.name, size, {}, {}, true, true}});
      } else if (room.created) {
        sendJoin(c);
      }
    } else if (auto* j = std::get_if<rm::Joined>(&m)) {
      c.ownActor = j->room.ownActor;
      c.members = static_cast<std::uint32_t>(j->room.members.size());
      if (&c == room.members.front()) {
        // Needs no lock: a room's members all live on this worker's thread.
        room.created = true;
        for (Client* other : room.members)
          if (other->connected && !other->joinSent && other != &c) sendJoin(*other);
      }
      checkFull(c);
    } else if (std::holds_alternative<rm::CreateFailed>(m) ||
               std::holds_alternative<rm::JoinFailed>(m)) {
      ++totals.errors;
      shared.failed.fetch_add(1);
    }
  }

  void sendJoin(Client& c) {
    c.joinSent = true;
    queue(c, rm::ClientMessage{rm::Join{c.room->name}});
  }

  void checkFull(Client& c) {
    // Latches, so a client is counted once and stays full even if a member leaves later.
    if (c.full || c.members < c.seats) return;
    c.full = true;
    shared.inFullRoom.fetch_add(1);
  }

  void queue(Client& c, const rm::ClientMessage& m) {
    rm::appendFrame(c.pending, m);
    flush(c);
  }

  // Everything gathered goes out as one message (control frames first) once the write under
  // way is done: one send call per client and wake-up.
  void flush(Client& c) {
    if (!c.alive || (c.pending.empty() && c.control.empty()) || c.outAt < c.out.size()) return;
    c.out.swap(c.control);
    c.control.clear();
    c.outAt = 0;
    if (!c.pending.empty()) appendClientFrame(c.out, WsOp::Binary, c.pending, c.mask);
    c.pending.clear();
    writeOut(c);
  }

  void writeOut(Client& c) {
    while (c.outAt < c.out.size()) {
      const ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
      if (n > 0) {
        c.outAt += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return watchWrite(c, true);
      return lose(c, n == 0 ? "nothing written" : std::strerror(errno));
    }
    c.out.clear();
    c.outAt = 0;
    watchWrite(c, false);
    flush(c);  // what gathered while the socket was full
  }

  void watchWrite(Client& c, bool on) {
    if (c.watchingWrite == on) return;
    c.watchingWrite = on;
    epoll_event e{};
    e.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    e.data.ptr = &c;
    if (::epoll_ctl(epoll.fd, EPOLL_CTL_MOD, c.fd, &e) != 0) lose(c, "cannot watch the socket");
  }

  // ---- sending ----
  // Sends everything due by `now` in the current window; returns the time after.
  std::int64_t sendDue(std::int64_t now) {
    const std::uint32_t k = shared.step.load(std::memory_order_relaxed);
    const std::int64_t start = shared.windows[k].startUs.load(std::memory_order_relaxed);
    const std::int64_t stop = shared.windows[k].stopUs.load(std::memory_order_relaxed);
    const std::uint32_t activeRooms = shared.activeRooms.load(std::memory_order_relaxed);
    if (sendsStep != k || sendsStart != start || sendsRooms != activeRooms)
      planWindow(k, start, activeRooms);
    if (now >= stop) sends = {};  // the window is over: nothing more falls due in it
    if (now < start || now >= stop) return now;
    StepTotals& step = totals.steps[k];
    while (!sends.empty() && sends.top().atUs <= now) {
      Client& c = *sends.top().client;
      sends.pop();
      if (!c.alive) continue;
      if (c.full) {
        if (now - c.nextSendUs > 1'000'000)
          c.nextSendUs = now;  // this thread stalled: no catch-up burst
        while (c.nextSendUs <= now && c.nextSendUs < stop) {
          const std::int64_t due = c.nextSendUs;
          c.nextSendUs += periodUs;
          if (c.pending.size() > kMaxPendingBytes) {
            ++totals.sendDropped;
            continue;
          }
          appendEvent(c.pending, c.sent++, due);
          step.sendLag.record(now - due);
          ++step.sentInWindow;
        }
        flush(c);
      }
      // A client not yet in a full room looks again in a millisecond and then sends what fell
      // due meanwhile.
      const std::int64_t next = c.full ? c.nextSendUs : now + 1000;
      if (next < stop) sends.push({next, &c});
    }
    return shared.nowUs();
  }

  // The sends of window `k`: every client of the rooms that send in it, from its phase on.
  void planWindow(std::uint32_t k, std::int64_t start, std::uint32_t activeRooms) {
    sendsStep = k;
    sendsStart = start;
    sendsRooms = activeRooms;
    sends = {};
    for (auto& c : clients) {
      if (c->room->index >= activeRooms) continue;
      c->nextSendUs = start + c->phaseUs;
      sends.push({c->nextSendUs, c.get()});
    }
  }

  // Compares what each room mate sent with what arrived, so events still under way when the thread
  // stops count as lost; let them arrive before stop().
  void computeLoss() {
    for (auto& room : rooms)
      for (Client* receiver : room->members) {
        if (!receiver->full) continue;
        for (Client* sender : room->members) {
          // An actor number outside 1 to 16 has no slot in `received`.
          if (sender == receiver || sender->ownActor < 1 || sender->ownActor > 16) continue;
          const std::uint32_t got = receiver->received[sender->ownActor];
          if (sender->sent > got) totals.lost += sender->sent - got;
        }
      }
  }
};

LoadWorker::LoadWorker(Shared& shared, std::vector<std::uint32_t> clientIndexes)
    : impl_(std::make_unique<Impl>(shared, clientIndexes)) {}

LoadWorker::~LoadWorker() { stop(); }

void LoadWorker::startLogins(unsigned count) {
  impl_->postHere([impl = impl_.get(), count] {
    for (unsigned i = 0; i < count; ++i) impl->spawn(impl->loginLoop());
  });
}

void LoadWorker::startClients() {
  impl_->postHere([impl = impl_.get()] {
    for (auto& c : impl->clients) impl->toConnect.push_back(c.get());
    impl->connectMore();
  });
}

void LoadWorker::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stopRequested = true;
  impl_->thread.join();
}

std::uint64_t LoadWorker::delivered() const {
  return impl_->delivered.load(std::memory_order_relaxed);
}

std::uint64_t LoadWorker::deliveredInWindow(std::uint32_t step) const {
  return impl_->arrivedInWindow[step].load(std::memory_order_relaxed);
}

LatencyHistogram LoadWorker::latencyOf(std::uint32_t step) {
  std::promise<LatencyHistogram> copy;
  auto taken = copy.get_future();
  impl_->postHere([&] { copy.set_value(impl_->totals.steps[step].latency); });
  return taken.get();
}

// Call once, after stop(): it reads the clients without locking and moves the totals out.
WorkerTotals LoadWorker::totals() {
  impl_->computeLoss();
  return std::move(impl_->totals);
}

}  // namespace zx::load
