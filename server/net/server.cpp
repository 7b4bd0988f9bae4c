#include <utility>  // before asio: Boost 1.74 with g++ 12 in C++20 needs std::exchange declared

#include "server/net/server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "server/cluster/cluster_node.h"
#include "server/cluster/nats_bus.h"
#include "server/core/credentials.h"
#include "server/core/server_core.h"
#include "server/store/store_choice.h"
#include "server/net/backend_worker.h"
#include "server/net/data_dir.h"
#include "server/net/guarded_run.h"
#include "server/net/health.h"
#include "server/net/listener.h"
#include "server/net/memory_trim.h"
#include "server/net/net_context.h"
#include "server/net/outbox_mailer.h"
#include "server/net/smtp_mailer.h"

namespace zx::server::net {

namespace asio = boost::asio;

namespace {
constexpr std::size_t kSecretBytes = 32;
constexpr auto kShutdownGrace = std::chrono::seconds(3);
constexpr int kLobbyPaceMs = 100;  // without batching: how often waiting room list parts go on
constexpr auto kTrimSampleEvery = std::chrono::seconds(1);
}  // namespace

struct Server::Impl {
  NetSettings settings;
  std::unique_ptr<AccountStore> store;
  std::unique_ptr<Mailer> mailer;
  std::unique_ptr<ServerCore> core;
  std::unique_ptr<BackendWorker> worker;
  std::unique_ptr<NetContext> context;
  // Only with --cluster; the node goes before the bus, both before the context they reach.
  std::unique_ptr<cluster::NatsBus> bus;
  std::unique_ptr<cluster::ClusterNode> node;
  // Declared after the context: pending handlers hold sessions that use it when destroyed.
  std::vector<std::unique_ptr<asio::io_context>> iocs;  // [0] also accepts and handles signals
  // Runs iocs[1] and up; iocs[0] runs on the thread that called run(), so with one io_context this
  // stays empty.
  std::vector<std::thread> threads;
  std::shared_ptr<Listener> listener;
  std::shared_ptr<Listener> adminListener;  // only with --admin-bind
  std::unique_ptr<asio::signal_set> signals;
  std::unique_ptr<asio::steady_timer> shutdownTimer;
  std::unique_ptr<asio::steady_timer> lobbyTimer;
  std::unique_ptr<asio::steady_timer> trimTimer;
  TrimPolicy trimPolicy;
  std::chrono::steady_clock::time_point shutdownDeadline;

  ~Impl() {
    node.reset();
    bus.reset();
    stopThreads();
    if (worker) worker->stop();
    signals.reset();
    shutdownTimer.reset();
    lobbyTimer.reset();
    trimTimer.reset();
    listener.reset();
    adminListener.reset();
    if (context)
      for (auto& t : context->threads) t->flushes.release();
    iocs.clear();
  }
  void stopThreads() {
    for (auto& io : iocs) io->stop();
    for (auto& t : threads)
      if (t.joinable()) t.join();
    threads.clear();
  }

  std::string healthJson();
  std::optional<std::string> joinCluster(std::uint16_t port);
  void beginShutdown(int signal);
  void waitForSessions();
  void flushLobbyEvery(std::chrono::milliseconds period);
  void trimAfterWaves();
};

// Keeps itself going: each expiry takes one sample and arms the timer again. The policy sees the
// open connections and the queued bytes, and its answer decides whether the heap is trimmed.
void Server::Impl::trimAfterWaves() {
  trimTimer->expires_after(kTrimSampleEvery);
  trimTimer->async_wait([this](boost::system::error_code ec) {
    // A cancelled wait or a shutdown ends the chain here, since nothing arms the timer again.
    if (ec || context->stopping) return;
    if (trimPolicy.sample(context->limiter.open(), context->queueBudget.total())) {
      const std::size_t before = residentKb();
      if (trimHeap())
        spdlog::info("event=memory_trimmed rss_before_kb={} rss_after_kb={}", before, residentKb());
    }
    trimAfterWaves();
  });
}

void Server::Impl::flushLobbyEvery(std::chrono::milliseconds period) {
  lobbyTimer->expires_after(period);
  lobbyTimer->async_wait([this, period](boost::system::error_code ec) {
    if (ec || context->stopping) return;
    context->roomEndpoint.flushLobby();
    context->roomEndpoint.tick();
    flushLobbyEvery(period);
  });
}

// What the network threads do when they cannot keep up: how often they ran late, how many
// writes they held back to gather more frames each, and the longest pace now; with the
// readers dropped for the server's queue budget.
namespace {
// Late probes and held writes add up over the threads, while the pace is the highest of them:
// counts of 2000 and 5000 leave 5000, shown as 5.0.
nlohmann::json overloadJson(NetContext& context) {
  FlushList::Overload sum;
  for (auto& t : context.threads) {
    const FlushList::Overload o = t->flushes.overload();
    sum.lateProbes += o.lateProbes;
    sum.heldWrites += o.heldWrites;
    sum.pace = std::max(sum.pace, o.pace);
  }
  return {{"late_probes", sum.lateProbes},
          {"held_writes", sum.heldWrites},
          {"pace_ms", static_cast<double>(sum.pace.count()) / 1000.0},
          {"budget_readers_closed", context.stats.budgetReadersClosed.load()}};
}

// How far the fewest falls below the most, in percent of the most (0: even).
double spreadPercent(const std::vector<std::size_t>& counts) {
  if (counts.empty()) return 0;
  const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
  return *most == 0 ? 0 : 100.0 * static_cast<double>(*most - *least) / static_cast<double>(*most);
}

// The WebSocket sessions and the rooms with members on each network thread, how unevenly
// they spread, and how many sessions moved to their room's thread.
nlohmann::json threadsJson(NetContext& context) {
  std::vector<std::size_t> sessions, rooms;
  for (auto& t : context.threads) {
    sessions.push_back(t->sessions.load());
    rooms.push_back(t->rooms.load());
  }
  return {{"sessions", sessions},
          {"rooms", rooms},
          {"spread_pct", {{"sessions", spreadPercent(sessions)}, {"rooms", spreadPercent(rooms)}}},
          {"moves", context.stats.sessionMoves.load()}};
}
}  // namespace

std::string Server::Impl::healthJson() {
  const NetStats& n = context->stats;
  const RoomStats rooms = context->roomEndpoint.stats();
  const ChatStats chat = context->chatEndpoint.stats();
  nlohmann::json j = {
      {"status", context->stopping ? "stopping" : "ok"},
      {"rss_kb", residentKb()},
      {"cpu_s", cpuSeconds()},
      {"connections",
       {{"total", context->limiter.open()},
        {"http", n.httpConnections.load()},
        {"room", n.roomConnections.load()},
        {"chat", n.chatConnections.load()}}},
      {"room",
       {{"authenticated", rooms.authenticated},
        {"lobby", rooms.lobbyMembers},
        {"rooms", rooms.rooms},
        {"events_in", rooms.eventsIn},
        {"events_delivered", rooms.eventsDelivered},
        {"redirects", rooms.redirects},
        {"referee",
         {{"matches", rooms.matchesRefereed},
          {"moves_refused", rooms.movesRefused},
          {"cpu_ms", static_cast<double>(rooms.refereeNanos) / 1e6}}}}},
      {"chat",
       {{"authenticated", chat.authenticated},
        {"private_messages", chat.privateMessages},
        {"private_messages_withheld", chat.privateMessagesWithheld}}},
      {"backend_pending", worker->pending()},
      {"backend_threads", worker->threads()},
      {"settlements_waiting", worker->unsettled()},
      {"queued_bytes",
       {{"total", context->queueBudget.total()}, {"limit", context->queueBudget.limit()}}},
      {"overload", overloadJson(*context)},
      {"threads", threadsJson(*context)},
      {"limits",
       {{"dropped_messages", n.droppedMessages.load()},
        {"floods_closed", n.floodsClosed.load()},
        {"slow_readers_closed", n.slowReadersClosed.load()},
        {"budget_readers_closed", n.budgetReadersClosed.load()},
        {"idle_closed", n.idleClosed.load()},
        {"oversize_closed", n.oversizeClosed.load()},
        {"login_timeouts_closed", n.loginTimeoutsClosed.load()},
        {"http_rate_limited", n.httpRateLimited.load()},
        {"logins_throttled", n.loginsThrottled.load()},
        {"backend_full", n.backendFull.load()},
        {"refused_per_ip", n.rejectedPerIp.load()},
        {"handler_faults", n.handlerFaults.load()}}},
  };
  if (node) j["cluster"] = {{"node", node->id()}, {"nodes", node->nodes()}, {"bus", node->busUp()}};
  return j.dump();
}

void Server::Impl::beginShutdown(int signal) {
  if (context->stopping) return;
  spdlog::info("event=shutdown signal={} sessions={}", signal, context->liveSessions());
  context->stopping = true;
  // The others take this node's tables before its players go looking for new ones.
  if (node) node->leave();
  listener->stop();
  if (adminListener) adminListener->stop();
  // Every member hears of the shutdown first: closed one by one, the first would otherwise
  // show up as MemberLeft (or gone offline) to those not yet told.
  context->noticeShutdownAll();
  context->roomEndpoint.closeAll("server shutting down");
  context->chatEndpoint.closeAll("server shutting down");
  context->shutdownAll();
  shutdownDeadline = std::chrono::steady_clock::now() + kShutdownGrace;
  waitForSessions();
}

// Looks again every 20 ms, so three seconds of grace allow about 150 looks. It returns to the
// event loop in between because sessions on iocs[0] need this thread to finish closing.
void Server::Impl::waitForSessions() {
  if (context->liveSessions() == 0 || std::chrono::steady_clock::now() >= shutdownDeadline) {
    if (context->liveSessions() != 0)
      spdlog::warn("event=shutdown_forced sessions={}", context->liveSessions());
    // Includes the io_context this runs on, which is what lets run() get past its main loop.
    for (auto& io : iocs) io->stop();
    return;
  }
  shutdownTimer->expires_after(std::chrono::milliseconds(20));
  shutdownTimer->async_wait([this](boost::system::error_code) { waitForSessions(); });
}

// The chat runs on the network threads, friends lists live with the backend on its own
// thread: lists go over as whole lists, in the order the backend read them. In a cluster a
// change also goes to the other nodes, where the player's chat may be.
void connectFriendsToChat(ServerCore& core, BackendWorker& worker, ChatEndpoint& chat,
                          cluster::ClusterNode* node) {
  core.chat().onFriendsNeeded([&worker, &chat](const std::string& userId) {
    worker.run([&chat, userId](BackendService& backend) {
      chat.setFriends(userId, backend.friendIds(userId));
    });
  });
  core.backend().onFriendsChanged(
      [&chat, node](const std::string& userId, std::vector<std::string> friends) {
        if (node) node->friendsChanged(userId, friends);
        chat.setFriends(userId, std::move(friends));
      });
}

// Joins the other nodes (--cluster): the chat, the token epochs and the balances are shared,
// each table and private room lives on the node that owns its key. Before serving.
std::optional<std::string> Server::Impl::joinCluster(std::uint16_t port) {
  const NetSettings& s = settings;
  const std::string nodeId = s.nodeId.empty() ? randomHex(6) : s.nodeId;
  std::string url = s.advertise;
  if (url.empty()) {
    if (s.bind == "0.0.0.0" || s.bind == "::")
      return "--cluster with --bind " + s.bind + " needs --advertise (the address clients reach)";
    url = "ws://" + (s.bind.find(':') == std::string::npos ? s.bind : "[" + s.bind + "]") + ":" +
          std::to_string(port);
  }
  auto connected = cluster::NatsBus::connect(s.cluster, "zandorix-" + nodeId);
  if (auto* e = std::get_if<std::string>(&connected)) return *e;
  bus = std::move(std::get<0>(connected));
  cluster::ClusterLinks links;
  ChatEndpoint& chat = context->chatEndpoint;
  links.chat = [&chat](const std::function<void(ChatHub&)>& fn) { chat.run(fn); };
  links.epochs = &core->epochs();
  links.balances = &core->balances();
  node = std::make_unique<cluster::ClusterNode>(*bus, cluster::NodeOptions{nodeId, url}, links);
  node->onFriendsOfLocalUser([&chat](const std::string& userId, std::vector<std::string> friends) {
    chat.setFriends(userId, std::move(friends));
  });
  core->epochs().observe(
      [n = node.get()](const std::string& player, std::int64_t epoch, std::int64_t changedAt) {
        n->epochRaised(player, epoch, changedAt);
      });
  core->balances().observe([n = node.get()](const std::string& player, std::int64_t balance) {
    n->balanceBooked(player, balance);
  });
  chat.run([n = node.get()](ChatHub& hub) { hub.joinPeers(n); });
  core->rooms().placeRooms(node->placement());
  if (!node->start()) return "cannot subscribe to the cluster's subjects";
  return std::nullopt;
}

// The rooms run on the network threads, the coins and records with the backend on its own
// thread: the settlements and records of refereed matches go over as settlements, in the order
// the referees saw them, kept until the store takes them.
void connectMatchesToCoins(RoomService& rooms, BackendWorker& worker) {
  MatchObserver observer;
  observer.started = [&worker](const MatchSettlement& m) {
    worker.settle([m](BackendService& backend) { return backend.coins().chargeStake(m); });
  };
  observer.finished = [&worker](const MatchSettlement& m) {
    worker.settle([m](BackendService& backend) { return backend.coins().payPrizes(m); });
  };
  observer.recorded = [&worker](const MatchRecord& m) {
    worker.settle([m](BackendService& backend) { return backend.keepMatch(m); });
  };
  rooms.observeMatches(std::move(observer));
}

unsigned long raiseOpenFileLimit() {
  rlimit limit{};
  // A result of 0 means the limit could not be read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // The limit is read again after setting it, so the result is what is in force: soft 1024 and
  // hard 4096 give 4096, or still 1024 if the system refused.
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<unsigned long>(limit.rlim_cur);
}

std::variant<std::unique_ptr<Server>, std::string> Server::create(NetSettings settings) {
  auto impl = std::make_unique<Impl>();
  impl->settings = std::move(settings);
  const NetSettings& s = impl->settings;
  const unsigned long files = raiseOpenFileLimit();

  if (auto err = ensureDataDir(s.dataDir); !err.empty()) return err;
  // Every start leaves server.port behind: a folder with one has served from a database.
  const bool servedBefore = ::access(joinPath(s.dataDir, "server.port").c_str(), F_OK) == 0;
  std::string secret = s.tokenSecret;
  if (secret.empty()) {
    auto loaded = loadOrCreateSecret(s.dataDir, "realtime-token.secret", kSecretBytes);
    if (auto* e = std::get_if<SecretError>(&loaded)) return e->message;
    secret = std::get<std::string>(loaded);
  }

  CoreSettings core;
  core.realtime.tokenSecret = secret;
  core.accounts.devSocialSecret = s.devSocialSecret;
  core.accounts.sessionTtlSeconds = s.sessionTtlS;
  core.accounts.realtimeTokenTtlSeconds = s.realtimeTokenTtlS;
  core.accounts.recoveryCooldownSeconds = s.recoveryCooldownS;
  core.accounts.maxKeysPerPlayer = s.maxKeysPerPlayer;
  core.accounts.maxUserDataBytesPerPlayer = s.maxUserDataBytesPerPlayer;
  core.realtime.maxListedPropertyBytes = s.maxListedPropertyBytes;
  core.realtime.roomListFrameBytes = s.roomListFrameBytes;
  core.realtime.maxRoomsPerAddress = s.maxRoomsPerIp;
  core.realtime.failedJoinsPerMinute = s.failedJoinsPerMin;
  core.realtime.failedJoinsPerMinutePerAddress = s.failedJoinsPerMinPerIp;
  core.realtime.maxListedBytesPerAddress = s.maxListedBytesPerIp;
  // A lobby member is never more than a quarter of the slow-reader limit behind on the list.
  core.realtime.lobbyPendingBytes =
      std::min<std::size_t>(core.realtime.lobbyPendingBytes, s.maxQueuedBytes / 4);
  if (s.fastHashing) fastHashingForTests(core.accounts);
  core.accounts.economy.wheelFreePeriodSeconds = s.wheelFreePeriodS;
  core.accounts.economy.advertSeconds = s.advertSeconds;
  core.accounts.economy.namePhrase = s.namePhrase;
  core.realtime.refereeMatches = s.referee;
  core.realtime.mostRecordedEvents = s.matchRecordEvents;
  core.realtime.rejoinGraceSeconds = s.rejoinGraceS;
  if (s.roomClockSpeed != 1)
    core.realtime.roomClock = [start = std::chrono::steady_clock::now(),
                               speed = static_cast<double>(s.roomClockSpeed)] {
      return speed *
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
  core.accounts.matchRecordSeconds = static_cast<std::int64_t>(s.matchRecordDays) * 24 * 3600;
  // A busy lobby would cost (room changes x lobby members) frames; gathered, each room's latest
  // state goes out once per period.
  core.realtime.batchLobbyUpdates = s.lobbyBatchMs > 0;
  if (auto err = checkSettings(core)) return *err;

  SqliteOptions options;
  options.fullSync = s.fullSync;
  options.expectSchema = servedBefore;
  StoreChoice choice{StoreChoice::Kind::Sqlite, joinPath(s.dataDir, "zandorix.sqlite3")};
  if (!s.store.empty()) choice = std::get<StoreChoice>(parseStoreChoice(s.store));
  // SQLite is one connection, called from one thread; PostgreSQL gets store lanes and a
  // connection for each backend thread.
  BackendLanes lanes;
  if (choice.kind == StoreChoice::Kind::Postgres) lanes.storeLanes = s.backendThreads - 1;
  PostgresOptions postgres;
  postgres.poolSize = 1 + lanes.storeLanes;
  auto opened = openStore(choice, options, postgres);
  if (auto* e = std::get_if<std::string>(&opened)) return "cannot open the database: " + *e;
  impl->store = std::move(std::get<0>(opened));

  if (s.smtpHost.empty())
    impl->mailer = std::make_unique<OutboxMailer>(joinPath(s.dataDir, "outbox"), s.mailFrom);
  else
    impl->mailer = std::make_unique<SmtpMailer>(s.smtpHost, s.smtpPort, s.mailFrom);

  impl->core = std::make_unique<ServerCore>(core, *impl->store, *impl->mailer);
  impl->worker = std::make_unique<BackendWorker>(impl->core->backend(), lanes);
  if (impl->settings.maxTotalQueuedBytes == 0)
    impl->settings.maxTotalQueuedBytes = fittedQueueBudget();
  impl->context = std::make_unique<NetContext>(impl->settings, impl->core->rooms(),
                                               impl->core->chat(), *impl->worker);
  connectMatchesToCoins(impl->core->rooms(), *impl->worker);
  for (std::uint32_t i = 0; i < s.ioThreads; ++i) {
    impl->iocs.push_back(std::make_unique<asio::io_context>(1));
    impl->context->threads.push_back(std::make_unique<NetThread>(*impl->iocs.back()));
  }
  impl->context->healthJson = [raw = impl.get()] { return raw->healthJson(); };
  if (!s.devSocialSecret.empty())
    impl->context->devGraph = std::make_unique<DevGraph>(s.devSocialSecret, systemNow());
  if (!s.webRoot.empty()) {
    auto files = StaticFiles::load(s.webRoot);
    if (auto* e = std::get_if<std::string>(&files)) return "web root: " + *e;
    impl->context->webFiles =
        std::make_unique<StaticFiles>(std::move(std::get<StaticFiles>(files)));
    spdlog::info("event=web_root dir={} files={} bytes={}", s.webRoot,
                 impl->context->webFiles->count(), impl->context->webFiles->bytes());
  }
  impl->listener = std::make_shared<Listener>(*impl->context, *impl->iocs[0]);
  if (auto err = impl->listener->open(s.bind, s.port); !err.empty()) return err;
  if (!s.cluster.empty())
    if (auto err = impl->joinCluster(impl->listener->port())) return "cluster: " + *err;
  connectFriendsToChat(*impl->core, *impl->worker, impl->context->chatEndpoint, impl->node.get());

  if (!s.adminBind.empty()) {
    impl->adminListener = std::make_shared<Listener>(*impl->context, *impl->iocs[0], true);
    if (auto err = impl->adminListener->open(s.adminBind, s.adminPort); !err.empty())
      return "admin address: " + err;
    const std::uint16_t adminPort = impl->adminListener->port();
    if (!writeFileAtomically(joinPath(s.dataDir, "admin.port"), std::to_string(adminPort) + "\n",
                             0644))
      spdlog::warn("event=port_file_failed dir={}", s.dataDir);
    spdlog::info("event=admin_listening bind={} port={}", s.adminBind, adminPort);
  }
  const std::uint16_t port = impl->listener->port();
  if (!writeFileAtomically(joinPath(s.dataDir, "server.port"), std::to_string(port) + "\n", 0644))
    spdlog::warn("event=port_file_failed dir={}", s.dataDir);
  spdlog::info(
      "event=listening bind={} port={} data={} max_events_per_s={} max_conn_per_ip={} "
      "max_frame_bytes={} "
      "open_files={} io_threads={} mail={} max_total_queued_bytes={}",
      s.bind, port, s.dataDir, s.maxEventsPerS, s.maxConnPerIp, s.maxFrameBytes, files, s.ioThreads,
      s.smtpHost.empty() ? "outbox" : "smtp", impl->settings.maxTotalQueuedBytes);
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

std::uint16_t Server::port() const { return impl_->listener->port(); }

int Server::run() {
  Impl& m = *impl_;
  asio::io_context& main = *m.iocs[0];
  m.signals = std::make_unique<asio::signal_set>(main, SIGTERM, SIGINT);
  m.shutdownTimer = std::make_unique<asio::steady_timer>(main);
  m.lobbyTimer = std::make_unique<asio::steady_timer>(main);
  // Also sends long room lists on, part by part, as their readers take them.
  m.flushLobbyEvery(std::chrono::milliseconds(m.settings.lobbyBatchMs > 0 ? m.settings.lobbyBatchMs
                                                                          : kLobbyPaceMs));
  m.trimTimer = std::make_unique<asio::steady_timer>(main);
  m.trimAfterWaves();
  if (m.settings.lobbyBatchMs > 0)
    m.flushLobbyEvery(std::chrono::milliseconds(m.settings.lobbyBatchMs));
  // Armed once: the first signal begins the shutdown, and a later one does not cut the grace
  // period short.
  m.signals->async_wait([&m](boost::system::error_code ec, int signal) {
    if (!ec) m.beginShutdown(signal);
  });
  m.listener->start();
  if (m.adminListener) m.adminListener->start();
  // Posted, so that each probe starts on its own network thread once that io_context runs.
  for (auto& t : m.context->threads) asio::post(t->ioc, [t = t.get()] { t->flushes.startProbe(); });
  // The other threads run until shutdown stops them; work guards keep idle ones waiting.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  for (std::size_t i = 1; i < m.iocs.size(); ++i) {
    guards.emplace_back(m.iocs[i]->get_executor());
    // The index is copied because the loop moves on before the thread may read it.
    m.threads.emplace_back([io = m.iocs[i].get(), &faults = m.context->stats.handlerFaults, i] {
      const std::string name = "net" + std::to_string(i);
      runGuarded(*io, name.c_str(), faults);
    });
  }
  // Blocks until waitForSessions() stops the io_contexts. The pending signal wait and timers give
  // it work, so it needs no guard.
  runGuarded(main, "net0", m.context->stats.handlerFaults);
  // The network threads are joined before the worker stops, so their handlers cannot hand it jobs
  // afterwards.
  m.stopThreads();
  m.worker->stop();
  spdlog::info("event=stopped");
  return 0;
}

}  // namespace zx::server::net
