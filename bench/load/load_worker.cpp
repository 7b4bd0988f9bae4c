#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "bench/load/load_worker.h"

#include <cstdio>
#include <deque>
#include <future>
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

constexpr std::size_t kPayloadBytes = 20;
constexpr std::size_t kMaxPendingBytes = 64 * 1024;
constexpr unsigned kConnectsInFlight = 64;
constexpr std::uint8_t kEventCode = 1;

void putHex(std::uint8_t* out, std::uint64_t value, int digits) {
  static const char* hex = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(hex[value & 15]);
    value >>= 4;
  }
}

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
  const std::uint32_t size = 2 + 1 + 1 + 2 + kPayloadBytes;
  const std::size_t at = out.size();
  out.resize(at + 4 + size);
  std::uint8_t* p = out.data() + at;
  p[0] = static_cast<std::uint8_t>(size);
  p[1] = p[2] = p[3] = 0;
  p[4] = protocol::kWireVersion;
  p[5] = 0x09;  // RaiseEvent
  p[6] = kEventCode;
  p[7] = 2;  // content: text
  p[8] = kPayloadBytes;
  p[9] = 0;
  putHex(p + 10, seq, 8);
  putHex(p + 18, static_cast<std::uint64_t>(sentUs), 12);
}

}  // namespace

struct LoadWorker::Impl {
  Shared& shared;
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::unique_ptr<Room>> rooms;
  std::deque<Client*> toConnect;
  unsigned connecting = 0;
  asio::steady_timer tick{ioc};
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
    thread = std::thread([this] {
      if (!shared.options.busyPoll) return void(ioc.run());
      while (!ioc.stopped())
        if (ioc.poll() == 0) std::this_thread::yield();
    });
  }

  // Rooms start at random points of the period (the same on every run); within a room the
  // members send together (burst) or evenly one after another (spread).
  std::int64_t phaseOf(const Room& room, std::uint32_t member) const {
    std::mt19937 random(12345 + room.index);
    const std::int64_t roomPhase =
        std::uniform_int_distribution<std::int64_t>(0, periodUs - 1)(random);
    if (shared.options.timing == LoadOptions::Timing::Burst) return roomPhase;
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
      asio::co_spawn(ioc, runClient(*c), asio::detached);
    }
  }

  // Over IPv4 loopback, clients come from many 127.x addresses (500 per address), so the
  // server's per-address limit applies as it would to real players and source ports last.
  void bindSource(tcp::socket& socket, std::uint32_t index) {
    const auto server = asio::ip::make_address(shared.options.host);
    if (!server.is_v4()) return;
    const std::uint32_t k = index / 500;
    const asio::ip::address_v4 source((127u << 24) | (1u << 16) | ((k / 250) << 8) | (k % 250 + 1));
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(source, 0));
  }

  void settleConnect() {
    --connecting;
    connectMore();
  }

  asio::awaitable<void> runClient(Client& c) {
    const Credentials& cred = shared.credentials[c.index];
    bool settled = false;
    try {
      if (!cred.ok) throw std::runtime_error("no credentials");
      c.ws.emplace(ioc);
      bindSource(c.ws->next_layer(), c.index);
      co_await c.ws->next_layer().async_connect(endpoint(), asio::use_awaitable);
      c.ws->next_layer().set_option(tcp::no_delay(true));
      co_await c.ws->async_handshake(shared.options.host, "/v1/room", asio::use_awaitable);
      c.ws->binary(true);
      c.alive = true;
      auto hello = rm::encodeFrame(rm::ClientMessage{
          rm::Connect{shared.options.appId, "1.4", cred.playerId, cred.playerId, cred.token}});
      co_await c.ws->async_write(asio::buffer(hello), asio::use_awaitable);
      settled = true;
      settleConnect();
      for (;;) {
        c.in.clear();
        co_await c.ws->async_read(c.in, asio::use_awaitable);
        auto data = c.in.cdata();
        handleMessage(c, std::span<const std::uint8_t>(
                             static_cast<const std::uint8_t*>(data.data()), data.size()));
      }
    } catch (const std::exception& e) {
      c.alive = false;
      if (!shared.stopping.load()) {
        ++totals.errors;
        if (!c.full) shared.failed.fetch_add(1);
        if (totals.errors < 5) std::fprintf(stderr, "client %u: %s\n", c.index, e.what());
      }
    }
    if (!settled) settleConnect();
  }

  void handleMessage(Client& c, std::span<const std::uint8_t> bytes) {
    const std::int64_t now = shared.nowUs();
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
    for (std::uint32_t k = shared.step.load(std::memory_order_relaxed) + 1; k-- > 0;) {
      const auto& w = shared.windows[k];
      if (dueUs >= w.startUs.load(std::memory_order_relaxed))
        return dueUs < w.stopUs.load(std::memory_order_relaxed) ? &totals.steps[k] : nullptr;
    }
    return nullptr;
  }

  void countArrival(std::int64_t now) {
    delivered.store(delivered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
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
    if (!getHex(text, 8, seq) || !getHex(text + 8, 12, sentUs) || actor < 1 || actor > 16) {
      ++totals.errors;
      return;
    }
    if (StepTotals* step = stepOf(static_cast<std::int64_t>(sentUs)))
      step->latency.record(now - static_cast<std::int64_t>(sentUs));
    countArrival(now);
    ++c.received[actor];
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
    if (c.full || c.members < c.seats) return;
    c.full = true;
    shared.inFullRoom.fetch_add(1);
  }

  void queue(Client& c, const rm::ClientMessage& m) {
    rm::appendFrame(c.pending, m);
    flush(c);
  }

  void flush(Client& c) {
    if (c.writeBusy || c.pending.empty() || !c.alive) return;
    c.writeBusy = true;
    c.writing.swap(c.pending);
    c.ws->async_write(asio::buffer(c.writing), [this, &c](beast::error_code ec, std::size_t) {
      c.writeBusy = false;
      c.writing.clear();
      if (ec) {
        c.alive = false;
        return;
      }
      flush(c);
    });
  }

  // ---- sending ----
  void startTicking() {
    tick.expires_after(std::chrono::milliseconds(1));
    tick.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      onTick();
      startTicking();
    });
  }

  void onTick() {
    const std::uint32_t k = shared.step.load(std::memory_order_relaxed);
    const std::int64_t start = shared.windows[k].startUs.load(std::memory_order_relaxed);
    const std::int64_t stop = shared.windows[k].stopUs.load(std::memory_order_relaxed);
    const std::int64_t now = shared.nowUs();
    if (now < start || now >= stop) return;
    const std::uint32_t activeRooms = shared.activeRooms.load(std::memory_order_relaxed);
    StepTotals& step = totals.steps[k];
    for (auto& cp : clients) {
      Client& c = *cp;
      if (!c.alive || !c.full || c.room->index >= activeRooms) continue;
      if (c.sendingStep != k) {
        c.sendingStep = k;
        c.nextSendUs = start + c.phaseUs;
      }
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
  }

  void computeLoss() {
    for (auto& room : rooms)
      for (Client* receiver : room->members) {
        if (!receiver->full) continue;
        for (Client* sender : room->members) {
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
  asio::post(impl_->ioc, [impl = impl_.get(), count] {
    for (unsigned i = 0; i < count; ++i)
      asio::co_spawn(impl->ioc, impl->loginLoop(), asio::detached);
  });
}

void LoadWorker::startClients() {
  asio::post(impl_->ioc, [impl = impl_.get()] {
    for (auto& c : impl->clients) impl->toConnect.push_back(c.get());
    impl->connectMore();
    impl->startTicking();
  });
}

void LoadWorker::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->ioc.stop();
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
  asio::post(impl_->ioc, [&] { copy.set_value(impl_->totals.steps[step].latency); });
  return taken.get();
}

WorkerTotals LoadWorker::totals() {
  impl_->computeLoss();
  return std::move(impl_->totals);
}

}  // namespace zx::load
