/*
 * Keeps the peers with their URLs and last beats, and a hash ring built from their ids and this
 * node's own. Whenever the set of peers changes, the ring is rebuilt under the same lock, so a
 * lookup finds map and ring in step. The time comes from the caller; nothing expires until
 * expire() is called.
 */
#include "server/cluster/node_directory.h"

#include <algorithm>

namespace zx::server::cluster {

NodeDirectory::NodeDirectory(std::string self, std::string selfUrl, Clock::duration timeout)
    : self_(std::move(self)), selfUrl_(std::move(selfUrl)), timeout_(timeout), ring_({self_}) {}

bool NodeDirectory::beat(const std::string& node, const std::string& url, Clock::time_point now) {
  if (node == self_) return false;
  std::lock_guard lock(mutex_);
  auto [it, added] = peers_.try_emplace(node);
  // Refreshed on every beat. The ring depends on ids alone, so a changed URL needs no rebuild.
  it->second.url = url;
  it->second.lastBeat = now;
  if (added) rebuild();
  return added;
}

bool NodeDirectory::leave(const std::string& node) {
  std::lock_guard lock(mutex_);
  if (!peers_.erase(node)) return false;
  rebuild();
  return true;
}

std::vector<std::string> NodeDirectory::expire(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> gone;
  for (auto it = peers_.begin(); it != peers_.end();) {
    // Strictly longer: with a 2000 ms time-out, a peer silent for exactly 2000 ms stays.
    if (now - it->second.lastBeat > timeout_) {
      gone.push_back(it->first);
      it = peers_.erase(it);
    } else {
      ++it;
    }
  }
  if (!gone.empty()) rebuild();
  return gone;
}

std::optional<std::string> NodeDirectory::elsewhere(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // Refers into ring_, which a rebuild replaces, so the lock must be held while `owner` is in use.
  const std::string& owner = ring_.ownerOf(key);
  if (owner == self_) return std::nullopt;
  auto it = peers_.find(owner);
  if (it == peers_.end()) return std::nullopt;
  return it->second.url;
}

std::vector<std::string> NodeDirectory::nodes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out{self_};
  for (const auto& [node, peer] : peers_) out.push_back(node);
  std::sort(out.begin(), out.end());
  return out;
}

void NodeDirectory::rebuild() {
  std::vector<std::string> all{self_};
  for (const auto& [node, peer] : peers_) all.push_back(node);
  ring_ = HashRing(all);
}

}  // namespace zx::server::cluster
