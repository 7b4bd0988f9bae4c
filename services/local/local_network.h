#pragma once
// The in-memory network of the multi-device harness: one server core (with an in-memory
// account store) and the pipes of every client to it, on virtual time.
//
// Each message (a frame batch, a connection opening or closing, a backend request or reply)
// arrives after a latency drawn per message from [minLatencyMs, maxLatencyMs], seeded; the
// messages of one direction of one connection never overtake each other, as on TCP.
// Nothing moves by itself: pump(now) delivers what is due, usually from the runtime's step
// hook (runtime.addStepHook(network.stepHook())). Arrivals reach devices through their inbox,
// so a client sees them at the start of its next frame.
//
// Single-threaded: devices, pump and test code all run on the runtime's thread. Transports
// made here may outlive the network (they then go quiet) and vice versa.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/core/memory_store.h"
#include "server/core/server_core.h"
#include "services/backend_transport.h"
#include "services/transport.h"

namespace zx::services {

struct LocalNetworkConfig {
  double minLatencyMs = 10;
  double maxLatencyMs = 40;
  std::uint64_t seed = 1;
  std::int64_t epochAtZero = 1767225600;  // Unix seconds at virtual time 0 (2026-01-01 00:00 UTC)
  // Secrets left empty are generated at random for this network; hashing is made cheap.
  server::CoreSettings settings;
};

class LocalNetwork {
 public:
  explicit LocalNetwork(LocalNetworkConfig config = {});
  ~LocalNetwork();
  LocalNetwork(const LocalNetwork&) = delete;
  LocalNetwork& operator=(const LocalNetwork&) = delete;

  // Delivers everything due by `now` (virtual seconds; time never runs backwards).
  void pump(double now);
  // pump() as a runtime step hook; harmless after the network is gone.
  std::function<void(double now)> stepHook();
  double now() const;
  void setLatency(double minMs, double maxMs);

  // Pipes for one device's clients; `tag` names the device (for cut()).
  TransportFactory roomTransports(const std::string& tag);
  TransportFactory chatTransports(const std::string& tag);
  std::shared_ptr<BackendTransport> backendTransport(const std::string& tag);

  // The device's realtime connections die at once, as when its network drops: the server
  // treats them as gone, the clients see a lost connection. Returns how many were cut.
  int cut(const std::string& tag);
  // Open realtime connections (room + chat) of a device, as the network sees them.
  int connectionCount(const std::string& tag) const;
  std::size_t inFlight() const;

  server::ServerCore& core();
  server::InMemoryAccountStore& store();
  server::RecordingMailer& mailer();
  // GETs of the development social provider's graph and pictures ("/v1/dev/graph/...",
  // "/v1/dev/picture/..."), answered at once rather than after a latency; quiet once the
  // network is gone. `done` runs on the calling thread.
  using GraphGet = std::function<void(const std::string& target, const std::string& bearer,
                                      std::function<void(BackendReply)> done)>;
  GraphGet devGraph() const;
  // An access token of the development social provider, for social login in tests.
  std::string devSocialToken(const std::string& subject, const std::string& name) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace zx::services
