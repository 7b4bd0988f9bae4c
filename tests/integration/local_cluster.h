#pragma once
// Several real zandorix-server nodes joined as one service: a nats-server of their own on
// loopback (in a temporary folder), a throwaway PostgreSQL schema they share, and one token
// secret. Nodes start one after the other (the first makes the schema).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/server_process.h"

namespace zx::itest {

// A nats-server on a free loopback port; killed and its folder removed when the object goes.
class NatsProcess {
 public:
  NatsProcess();
  ~NatsProcess();
  NatsProcess(const NatsProcess&) = delete;
  NatsProcess& operator=(const NatsProcess&) = delete;
  // Empty on success, else why not.
  std::string start();
  std::string url() const { return url_; }
  // Kills it (SIGKILL) and waits for its end.
  void kill();

 private:
  std::string dir_;
  std::string url_;
  pid_t pid_ = -1;
};

class LocalCluster {
 public:
  LocalCluster() = default;
  ~LocalCluster();
  // NATS, PostgreSQL and `nodes` servers with these extra flags. Empty on success, else why
  // not (PostgreSQL or nats-server missing included: see installed()).
  std::string start(int nodes, const std::vector<std::string>& extraArgs = {});
  // Whether nats-server and PostgreSQL are installed at all.
  static bool installed();

  ServerProcess& node(std::size_t i) { return *nodes_.at(i); }
  std::uint16_t port(std::size_t i) { return nodes_.at(i)->port(); }
  std::size_t size() const { return nodes_.size(); }
  std::string url(std::size_t i) { return "ws://127.0.0.1:" + std::to_string(port(i)); }
  // The nodes node i sees live (itself included), from its /health; 0 when it does not answer.
  std::size_t nodesSeenBy(std::size_t i);
  NatsProcess& nats() { return nats_; }
  // Whether node i's /health says its NATS connection is up (nullopt: no answer).
  std::optional<bool> busUp(std::size_t i);
  // Searches and joins the nodes sent elsewhere, all together.
  std::uint64_t redirects();
  // Waits until every node in `which` sees exactly `count` nodes.
  bool seeEachOther(const std::vector<std::size_t>& which, std::size_t count,
                    std::chrono::seconds limit = std::chrono::seconds(30));
  // Every node's log, for failure messages.
  std::string logs();

 private:
  NatsProcess nats_;
  std::vector<std::unique_ptr<ServerProcess>> nodes_;
};

}  // namespace zx::itest
