#pragma once
// The live nodes of the cluster as this node sees them: each announces itself on the bus
// every beat; one that stays silent past the time-out, or says it is leaving, is gone, and its
// keys belong to the others from then on. Thread-safe: the bus's threads write, the room
// service reads on the network threads.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/cluster/hash_ring.h"

namespace zx::server::cluster {

class NodeDirectory {
 public:
  using Clock = std::chrono::steady_clock;

  // `self` with its client address `selfUrl`; always live.
  NodeDirectory(std::string self, std::string selfUrl, Clock::duration timeout);

  // Node `node` (reached by clients at `url`) is alive at `now`. True when it is new.
  bool beat(const std::string& node, const std::string& url, Clock::time_point now);
  // Node `node` said it is leaving. True when it was live.
  bool leave(const std::string& node);
  // The nodes silent since before `now` - timeout, now forgotten.
  std::vector<std::string> expire(Clock::time_point now);

  // The client address of the node owning `key`, or nullopt when it is this node.
  std::optional<std::string> elsewhere(const std::string& key) const;
  // The live nodes' ids, this one included, in order.
  std::vector<std::string> nodes() const;

 private:
  struct Peer {
    std::string url;
    Clock::time_point lastBeat;
  };
  void rebuild();  // holding mutex_

  const std::string self_;
  const std::string selfUrl_;
  const Clock::duration timeout_;
  mutable std::mutex mutex_;
  std::map<std::string, Peer> peers_;
  HashRing ring_;
};

}  // namespace zx::server::cluster
