/*
 * Runs a whole server core inside the process and carries rooms, chat and backend traffic between
 * it and the clients over a simulated network. Each transport is tied to a link, and what either
 * side sends becomes a delivery in one time-ordered queue. Deliveries run only inside pump(),
 * which moves the virtual clock forward, so callers must keep pumping for answers to arrive. cut()
 * and the social graph reads bypass the queue and act at once. Nothing here locks, so all calls
 * have to come from one thread.
 */
#include "services/local/local_network.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <vector>

#include "server/core/backend_router.h"
#include "server/core/credentials.h"
#include "server/core/dev_graph.h"

namespace zx::services {

namespace {
enum class Kind { Room, Chat, Backend };
enum Direction { ToServer = 0, ToClient = 1 };
}  // namespace

// Owned by LocalNetwork; transports and hooks hold it weakly, so they may outlive the network and
// then find nothing to act on.
struct LocalNetwork::Impl : std::enable_shared_from_this<Impl> {
  struct Link;

  // The core's side of one connection.
  struct LinkOutbox final : server::Outbox {
    Impl* net = nullptr;
    std::uint64_t link = 0;
    void send(const protocol::SharedFrame& frame) override;
    void close(const std::string& reason) override;
  };

  struct Link {
    std::uint64_t id = 0;
    Kind kind = Kind::Room;
    std::string tag;
    server::ConnectionId coreId = 0;
    // Gates traffic into the core: while false, arriving bytes are dropped and no disconnect is
    // passed on.
    bool coreOpen = false;
    bool serverDone = false;  // the core will never use the outbox again
    bool clientDone = false;  // the client closed or was told it is closed
    TransportEvents events;
    // Latest delivery time given out per direction, in virtual seconds; schedule() never goes
    // below it.
    double last[2] = {0, 0};
    LinkOutbox outbox;
  };

  struct Delivery {
    double at;
    std::uint64_t seq;
    std::uint64_t link;
    std::function<void(Link&)> action;
    // With std::greater this puts the earliest delivery on top of the queue; equal times fall back
    // to seq, the order of scheduling.
    bool operator>(const Delivery& o) const { return at != o.at ? at > o.at : seq > o.seq; }
  };

  // Ids in the server's own form (16 upper-case hex digits), drawn from the network's seed.
  static std::function<std::string()> seededPlayerIds(std::uint64_t seed) {
    // A generator separate from rng, so drawing ids does not shift the latencies. It is shared, so
    // copies of the returned function continue one sequence instead of repeating it.
    auto source = std::make_shared<std::mt19937_64>(seed ^ 0x9e3779b97f4a7c15ull);
    return [source] {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::uint64_t bits = (*source)();
      std::string id(16, '0');
      // Takes the lowest four bits first: a draw ending in 0x2F gives an id that begins with "F2".
      for (char& c : id) {
        c = kHex[bits & 0xf];
        bits >>= 4;
      }
      return id;
    };
  }

  // Match seeds drawn from the network's seed too, so a run replays the same throws.
  static std::function<rules::DiceSeed()> seededDice(std::uint64_t seed) {
    auto source = std::make_shared<std::mt19937_64>(seed ^ 0xd1b54a32d192ed03ull);
    return [source] {
      rules::DiceSeed out;
      for (auto& b : out.bytes) b = static_cast<std::uint8_t>((*source)() >> 56);
      return out;
    };
  }

  // Fills in only what the caller left empty. The completed settings stay in config because
  // devGraph() and devSocialToken() must use the same social secret as the core.
  explicit Impl(LocalNetworkConfig cfg) : config(std::move(cfg)), rng(config.seed) {
    auto& s = config.settings;
    if (s.realtime.tokenSecret.empty()) s.realtime.tokenSecret = server::randomHex(32);
    if (s.accounts.devSocialSecret.empty()) s.accounts.devSocialSecret = server::randomHex(32);
    server::fastHashingForTests(s.accounts);
    if (!s.accounts.playerIdSource) s.accounts.playerIdSource = seededPlayerIds(config.seed);
    if (!s.realtime.diceSeedSource) s.realtime.diceSeedSource = seededDice(config.seed);
    // The rooms' timers run on the network's virtual time.
    if (!s.realtime.roomClock) s.realtime.roomClock = [this] { return now; };
    if (auto problem = server::checkSettings(s)) spdlog::error("local network: {}", *problem);
    // The core's clock is in whole seconds: with now at 12.9 it reads epochAtZero + 12.
    core = std::make_unique<server::ServerCore>(
        s, store, mailer, [this] { return config.epochAtZero + static_cast<std::int64_t>(now); });
  }

  LocalNetworkConfig config;
  std::mt19937_64 rng;
  double now = 0;
  // The store and mailer are declared before the core that uses them, so they are destroyed after
  // it.
  server::InMemoryAccountStore store;
  server::RecordingMailer mailer;
  std::unique_ptr<server::ServerCore> core;
  std::map<std::uint64_t, std::unique_ptr<Link>> links;
  // Link ids start at 1 because LocalTransport uses 0 for "no link".
  std::uint64_t nextLink = 1, nextSeq = 0;
  std::priority_queue<Delivery, std::vector<Delivery>, std::greater<>> queue;

  // One trip's delay in seconds. Bad ranges are clamped: a minimum of 80 ms with a maximum of 20
  // ms always gives 0.08.
  double latency() {
    double lo = std::max(0.0, config.minLatencyMs), hi = std::max(lo, config.maxLatencyMs);
    return std::uniform_real_distribution<double>(lo, hi)(rng) / 1000.0;
  }

  Link* find(std::uint64_t id) {
    auto it = links.find(id);
    return it == links.end() ? nullptr : it->second.get();
  }

  // Links are held by pointer, so their address, and that of the outbox handed to the core, stays
  // fixed while the map changes.
  Link& addLink(Kind kind, const std::string& tag) {
    auto link = std::make_unique<Link>();
    link->id = nextLink++;
    link->kind = kind;
    link->tag = tag;
    link->outbox.net = this;
    link->outbox.link = link->id;
    link->last[ToServer] = link->last[ToClient] = now;
    Link& ref = *link;
    links.emplace(ref.id, std::move(link));
    return ref;
  }

  // Keeps each direction of a link in order although every delay is random. At now = 10, a first
  // message with 80 ms is due at 10.08; a second with 20 ms would be due at 10.02 but is raised to
  // 10.08, and its higher seq puts it behind the first.
  void schedule(Link& link, Direction dir, std::function<void(Link&)> action) {
    double at = std::max(now + latency(), link.last[dir]);
    link.last[dir] = at;
    queue.push({at, nextSeq++, link.id, std::move(action)});
  }

  // The link may go only when both sides are finished, since the core still holds its outbox until
  // serverDone. The reference is dangling after an erase. Backend links set neither flag; their
  // transport erases them.
  void retireIfDone(Link& link) {
    if (link.serverDone && link.clientDone) links.erase(link.id);
  }

  void coreOpen(Link& link) {
    if (link.kind == Kind::Room)
      link.coreId = core->rooms().open(link.outbox);
    else
      link.coreId = core->chat().open(link.outbox);
    link.coreOpen = true;
  }

  void coreReceive(Link& link, const Bytes& bytes) {
    if (!link.coreOpen) return;
    if (link.kind == Kind::Room)
      core->rooms().receiveBytes(link.coreId, bytes);
    else
      core->chat().receiveBytes(link.coreId, bytes);
  }

  // Can be called again, or after the core closed the link itself: the core hears of a disconnect
  // only while coreOpen is set.
  void coreDisconnect(Link& link) {
    if (link.coreOpen) {
      link.coreOpen = false;
      if (link.kind == Kind::Room)
        core->rooms().disconnect(link.coreId);
      else
        core->chat().disconnect(link.coreId);
    }
    link.serverDone = true;
  }

  // Reports the close at most once. The flag is set and the events are moved out before the
  // callback runs, so the callback may close or destroy its transport.
  static void tellClosed(Link& link, TransportClose reason, const std::string& detail) {
    if (link.clientDone) return;
    link.clientDone = true;
    auto events = std::move(link.events);
    link.events = {};
    if (events.closed) events.closed(reason, detail);
  }

  // Time never runs backwards: an earlier value leaves now unchanged.
  void pump(double until) {
    now = std::max(now, until);
    core->rooms().tick();
    // Actions may schedule more, and what is already due runs in this same pass. Delays count from
    // now, not from the due time: in a pump to 0.1, a request due at 0.03 answered with a 20 ms
    // delay is due at 0.12 and waits for a later pump.
    while (!queue.empty() && queue.top().at <= now) {
      // Moving out of the top is safe: the element is popped right after.
      Delivery d = std::move(const_cast<Delivery&>(queue.top()));
      queue.pop();
      // Deliveries for a link that has been erased are dropped here. The second lookup is needed
      // because the action itself may erase the link, for instance when a reply callback destroys
      // its backend transport.
      if (Link* link = find(d.link)) {
        d.action(*link);
        if (Link* still = find(d.link)) retireIfDone(*still);
      }
    }
  }
};

void LocalNetwork::Impl::LinkOutbox::send(const protocol::SharedFrame& frame) {
  Link* l = net->find(link);
  if (!l) return;
  // The client's state is checked on arrival, so a frame still travelling when the client closes
  // is dropped.
  net->schedule(*l, ToClient, [frame](Link& target) {
    if (!target.clientDone && target.events.received)
      target.events.received(Bytes(frame->begin(), frame->end()));
  });
}

void LocalNetwork::Impl::LinkOutbox::close(const std::string& reason) {
  Link* l = net->find(link);
  if (!l) return;
  // Bytes still on their way to the core are ignored from now on, while the client learns of the
  // close only after the frames sent before it.
  l->coreOpen = false;
  l->serverDone = true;
  net->schedule(*l, ToClient, [reason](Link& target) {
    tellClosed(target, TransportClose::ClosedByServer, reason);
  });
}

namespace {

using Impl = LocalNetwork::Impl;

class LocalTransport final : public Transport {
 public:
  LocalTransport(std::weak_ptr<Impl> net, Kind kind, std::string tag)
      : net_(std::move(net)), kind_(kind), tag_(std::move(tag)) {}
  ~LocalTransport() override { close(); }

  void open(TransportEvents events) override {
    auto net = net_.lock();
    // A second open() is ignored while a link is held; after close() a new one can be opened.
    if (!net || link_) return;
    Impl::Link& link = net->addLink(kind_, tag_);
    link.events = std::move(events);
    link_ = link.id;
    // Connecting takes a trip to the server and one back.
    Impl* n = net.get();
    net->schedule(link, ToServer, [n](Impl::Link& l) {
      n->coreOpen(l);
      n->schedule(l, ToClient, [](Impl::Link& c) {
        if (!c.clientDone && c.events.opened) c.events.opened();
      });
    });
  }

  // May be called before the opened event: the message travels behind the opening in the same
  // direction.
  void send(Bytes message) override {
    auto net = net_.lock();
    Impl::Link* link = net ? net->find(link_) : nullptr;
    if (!link || link->clientDone) return;
    Impl* n = net.get();
    net->schedule(*link, ToServer,
                  [n, m = std::move(message)](Impl::Link& l) { n->coreReceive(l, m); });
  }

  void flush() override {}

  // The caller gets no closed event for its own close. The disconnect queues behind messages
  // already sent, so those still reach the core.
  void close() override {
    auto net = net_.lock();
    Impl::Link* link = net ? net->find(link_) : nullptr;
    link_ = 0;
    if (!link || link->clientDone) return;
    link->clientDone = true;
    link->events = {};
    Impl* n = net.get();
    net->schedule(*link, ToServer, [n](Impl::Link& l) { n->coreDisconnect(l); });
  }

 private:
  std::weak_ptr<Impl> net_;
  Kind kind_;
  std::string tag_;
  std::uint64_t link_ = 0;
};

class LocalBackendTransport final : public BackendTransport {
 public:
  LocalBackendTransport(std::weak_ptr<Impl> net, std::uint64_t link)
      : net_(std::move(net)), link_(link) {}
  // Erasing the link drops requests and replies still in flight, so their callbacks never run.
  ~LocalBackendTransport() override {
    if (auto net = net_.lock()) net->links.erase(link_);
  }

  void post(const std::string& path, const std::string& ticket, std::string body,
            std::function<void(BackendReply)> done) override {
    auto net = net_.lock();
    Impl::Link* link = net ? net->find(link_) : nullptr;
    if (!link) {
      // Answered inside the call itself, unlike other replies, which come during a pump.
      if (done) done({0, {}, "network gone"});
      return;
    }
    Impl* n = net.get();
    std::string authorization = ticket.empty() ? std::string() : "Bearer " + ticket;
    net->schedule(*link, ToServer,
                  [n, path, authorization, body = std::move(body),
                   done = std::move(done)](Impl::Link& l) mutable {
                    // The request is handled when it arrives, not when posted, and the reply then
                    // takes its own trip back.
                    server::HttpReply reply =
                        server::routeBackend(n->core->backend(), path, authorization, body);
                    n->schedule(l, ToClient,
                                [reply = std::move(reply), done = std::move(done)](Impl::Link&) {
                                  if (done) done({reply.status, reply.body, {}});
                                });
                  });
  }

 private:
  std::weak_ptr<Impl> net_;
  std::uint64_t link_;
};

}  // namespace

LocalNetwork::LocalNetwork(LocalNetworkConfig config)
    : impl_(std::make_shared<Impl>(std::move(config))) {}

LocalNetwork::~LocalNetwork() = default;

void LocalNetwork::pump(double now) { impl_->pump(now); }

std::function<void(double)> LocalNetwork::stepHook() {
  std::weak_ptr<Impl> weak = impl_;
  return [weak](double now) {
    if (auto net = weak.lock()) net->pump(now);
  };
}

double LocalNetwork::now() const { return impl_->now; }

// Applies to deliveries scheduled from now on; those already queued keep their times.
void LocalNetwork::setLatency(double minMs, double maxMs) {
  impl_->config.minLatencyMs = minMs;
  impl_->config.maxLatencyMs = maxMs;
}

TransportFactory LocalNetwork::roomTransports(const std::string& tag) {
  std::weak_ptr<Impl> weak = impl_;
  return [weak, tag]() -> std::unique_ptr<Transport> {
    return std::make_unique<LocalTransport>(weak, Kind::Room, tag);
  };
}

TransportFactory LocalNetwork::chatTransports(const std::string& tag) {
  std::weak_ptr<Impl> weak = impl_;
  return [weak, tag]() -> std::unique_ptr<Transport> {
    return std::make_unique<LocalTransport>(weak, Kind::Chat, tag);
  };
}

std::shared_ptr<BackendTransport> LocalNetwork::backendTransport(const std::string& tag) {
  // The link exists from here on, with no opening trip, so the first post can go out at once.
  Impl::Link& link = impl_->addLink(Kind::Backend, tag);
  return std::make_shared<LocalBackendTransport>(impl_, link.id);
}

int LocalNetwork::cut(const std::string& tag) {
  // Ids are collected first because the closed callbacks may open or close links and so change the
  // map.
  std::vector<std::uint64_t> ids;
  for (auto& [id, link] : impl_->links)
    if (link->tag == tag && link->kind != Kind::Backend && !link->clientDone) ids.push_back(id);
  for (auto id : ids) {
    Impl::Link* link = impl_->find(id);
    if (!link) continue;
    impl_->coreDisconnect(*link);
    Impl::tellClosed(*link, TransportClose::Lost, "network cut");
    impl_->retireIfDone(*link);
  }
  return static_cast<int>(ids.size());
}

// Counts as the core sees it: a connection still opening is left out, and one the client has
// closed counts until its disconnect arrives.
int LocalNetwork::connectionCount(const std::string& tag) const {
  int n = 0;
  for (const auto& [id, link] : impl_->links)
    if (link->tag == tag && link->kind != Kind::Backend && link->coreOpen) ++n;
  return n;
}

// Includes deliveries whose link is already gone; they leave the queue when their time comes.
std::size_t LocalNetwork::inFlight() const { return impl_->queue.size(); }

server::ServerCore& LocalNetwork::core() { return *impl_->core; }
server::InMemoryAccountStore& LocalNetwork::store() { return impl_->store; }
server::RecordingMailer& LocalNetwork::mailer() { return impl_->mailer; }

LocalNetwork::GraphGet LocalNetwork::devGraph() const {
  std::weak_ptr<Impl> weak = impl_;
  auto graph =
      std::make_shared<server::DevGraph>(impl_->config.settings.accounts.devSocialSecret, [weak] {
        auto impl = weak.lock();
        return impl ? impl->config.epochAtZero + static_cast<std::int64_t>(impl->now) : 0;
      });
  // Copies of the returned function share one graph, and the reply is passed to done before the
  // call returns, without latency.
  return [weak, graph](const std::string& target, const std::string& bearer,
                       std::function<void(BackendReply)> done) {
    if (weak.expired()) return;
    auto reply = graph->get(target, bearer.empty() ? "" : "Bearer " + bearer, "127.0.0.1");
    if (done) done(BackendReply{reply.status, std::move(reply.body), {}});
  };
}

std::string LocalNetwork::devSocialToken(const std::string& subject,
                                         const std::string& name) const {
  return server::makeDevSocialToken(
      impl_->config.settings.accounts.devSocialSecret, subject, name,
      impl_->config.epochAtZero + static_cast<std::int64_t>(impl_->now) + 3600);
}

}  // namespace zx::services
