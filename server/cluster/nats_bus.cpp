/*
 * Carries the message bus over one libnats connection. connect() sets the options, connects and
 * returns either the bus or the reason as text. libnats then calls back on its own threads:
 * onMessage gets the Subscription whose handler it must run, and the two connection callbacks get
 * the Impl and keep its `up` flag, which connected() reads. Impl owns the libnats objects and
 * releases them in its destructor, also when connect() gives up halfway.
 */
#include "server/cluster/nats_bus.h"

#include <nats/nats.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>

namespace zx::server::cluster {

namespace {

constexpr int kReconnectWaitMs = 250;
constexpr int kConnectTimeoutMs = 2000;

std::string natsError(natsStatus s) {
  const char* last = nats_GetLastError(nullptr);
  return std::string(natsStatus_GetText(s)) + (last && *last ? std::string(": ") + last : "");
}

// The URLs with any user and password left out, for log lines.
std::string withoutCredentials(const std::string& urls) {
  std::string out;
  std::size_t start = 0;
  while (start <= urls.size()) {
    std::size_t end = urls.find(',', start);
    if (end == std::string::npos) end = urls.size();
    std::string one = urls.substr(start, end - start);
    const std::size_t scheme = one.find("://");
    const std::size_t at = one.rfind('@');
    if (at != std::string::npos && (scheme == std::string::npos || at > scheme))
      one = one.substr(0, scheme == std::string::npos ? 0 : scheme + 3) + one.substr(at + 1);
    out += (out.empty() ? "" : ",") + one;
    start = end + 1;
  }
  return out;
}

std::vector<std::string> splitUrls(const std::string& urls) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= urls.size()) {
    std::size_t end = urls.find(',', start);
    if (end == std::string::npos) end = urls.size();
    // Empty pieces are skipped: "a,,b" gives "a" and "b", and an empty string gives no server at
    // all.
    if (end > start) out.push_back(urls.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

struct NatsBus::Impl {
  natsOptions* options = nullptr;
  natsConnection* connection = nullptr;
  // Its address is the closure libnats passes to onMessage, so it must stay in place while
  // messages can arrive.
  struct Subscription {
    NatsBus::Handler handler;
    natsSubscription* sub = nullptr;
  };
  std::mutex mutex;
  std::vector<std::unique_ptr<Subscription>> subscriptions;
  std::atomic<bool> up{false};
  std::atomic<bool> closing{false};  // our own close: no alarm
  std::string where;

  ~Impl() {
    for (auto& s : subscriptions) {
      if (s->sub) natsSubscription_Unsubscribe(s->sub);
    }
    // Set before the close, so that onDisconnected does not log our own shutdown as a lost bus.
    closing = true;
    if (connection) natsConnection_Close(connection);
    for (auto& s : subscriptions) natsSubscription_Destroy(s->sub);
    natsConnection_Destroy(connection);
    natsOptions_Destroy(options);
  }

  static void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* s = static_cast<Subscription*>(closure);
    // Subject and data belong to the message, so both are copied before it is destroyed. The body
    // takes its length from libnats rather than from a terminating zero.
    const std::string subject = natsMsg_GetSubject(msg);
    const std::string body(natsMsg_GetData(msg),
                           static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    natsMsg_Destroy(msg);
    // libnats is C code, so an exception from a handler must not unwind into it; the message is
    // given up and the subscription goes on.
    try {
      s->handler(subject, body);
    } catch (const std::exception& e) {
      spdlog::error("event=cluster_message_fault subject={} error=\"{}\"", subject, e.what());
    }
  }
  static void onDisconnected(natsConnection*, void* closure) {
    auto* self = static_cast<Impl*>(closure);
    // exchange() returns the old value, so one loss is logged once even if the callback comes
    // again before a reconnect.
    if (self->up.exchange(false) && !self->closing)
      spdlog::error("event=cluster_bus_lost servers={}", self->where);
  }
  static void onReconnected(natsConnection*, void* closure) {
    auto* self = static_cast<Impl*>(closure);
    if (!self->up.exchange(true)) spdlog::info("event=cluster_bus_back servers={}", self->where);
  }
};

std::variant<std::unique_ptr<NatsBus>, std::string> NatsBus::connect(const std::string& urls,
                                                                     const std::string& name) {
  auto impl = std::make_unique<Impl>();
  impl->where = withoutCredentials(urls);
  natsStatus s = natsOptions_Create(&impl->options);
  std::vector<std::string> servers = splitUrls(urls);
  std::vector<const char*> pointers;
  // These pointers borrow from `servers`, which must stay unchanged until SetServers has read
  // them.
  for (const auto& u : servers) pointers.push_back(u.c_str());
  // Each step runs only while the ones before succeeded, so the first failure is the one reported
  // below.
  if (s == NATS_OK)
    s = natsOptions_SetServers(impl->options, pointers.data(), static_cast<int>(pointers.size()));
  if (s == NATS_OK) s = natsOptions_SetName(impl->options, name.c_str());
  // Without this our own presence notes would come back and be applied as a peer's, since that
  // handler does not compare node ids.
  if (s == NATS_OK) s = natsOptions_SetNoEcho(impl->options, true);
  if (s == NATS_OK) s = natsOptions_SetTimeout(impl->options, kConnectTimeoutMs);
  if (s == NATS_OK) s = natsOptions_SetAllowReconnect(impl->options, true);
  // A negative count means no limit on the attempts; they are spaced by the reconnect wait.
  if (s == NATS_OK) s = natsOptions_SetMaxReconnect(impl->options, -1);
  if (s == NATS_OK) s = natsOptions_SetReconnectWait(impl->options, kReconnectWaitMs);
  // The raw pointer stays valid when `impl` is moved into the bus, because the move passes on
  // ownership and leaves the object where it is.
  if (s == NATS_OK)
    s = natsOptions_SetDisconnectedCB(impl->options, &Impl::onDisconnected, impl.get());
  if (s == NATS_OK)
    s = natsOptions_SetReconnectedCB(impl->options, &Impl::onReconnected, impl.get());
  if (s != NATS_OK) return "cluster options: " + natsError(s);
  s = natsConnection_Connect(&impl->connection, impl->options);
  if (s != NATS_OK) return "cannot reach the cluster at " + impl->where + ": " + natsError(s);
  // Set by hand, as the callbacks report only later losses and reconnects, not this first
  // connection.
  impl->up = true;
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<NatsBus>(new NatsBus(std::move(impl)));
}

NatsBus::NatsBus(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NatsBus::~NatsBus() = default;

bool NatsBus::publish(const std::string& subject, const std::string& body) {
  const natsStatus s = natsConnection_Publish(impl_->connection, subject.c_str(), body.data(),
                                              static_cast<int>(body.size()));
  // NATS_OK means that libnats took the message, not that anyone received it; flush() waits for
  // the server to answer.
  if (s == NATS_OK) return true;
  spdlog::warn("event=cluster_publish_failed subject={} error=\"{}\"", subject, natsError(s));
  return false;
}

bool NatsBus::subscribe(const std::string& subject, Handler handler) {
  auto sub = std::make_unique<Impl::Subscription>();
  // Stored before subscribing, because a message may reach onMessage on another thread before the
  // call below returns.
  sub->handler = std::move(handler);
  const natsStatus s = natsConnection_Subscribe(&sub->sub, impl_->connection, subject.c_str(),
                                                &Impl::onMessage, sub.get());
  if (s != NATS_OK) {
    spdlog::error("event=cluster_subscribe_failed subject={} error=\"{}\"", subject, natsError(s));
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  // The list holds pointers, so its growth does not move the Subscription that libnats refers to.
  impl_->subscriptions.push_back(std::move(sub));
  return true;
}

bool NatsBus::connected() const { return impl_->up.load(); }

bool NatsBus::flush(int ms) {
  return natsConnection_FlushTimeout(impl_->connection, ms) == NATS_OK;
}

}  // namespace zx::server::cluster
