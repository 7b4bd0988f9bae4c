/*
 * Turns a list of node ids into hashed points in an ordered map, where a key's owner is found by
 * the key's own hash.
 */
#include "server/cluster/hash_ring.h"

namespace zx::server::cluster {

std::uint64_t ringHash(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

HashRing::HashRing(const std::vector<std::string>& nodes) {
  for (const auto& node : nodes)
    for (int i = 0; i < kPointsPerNode; ++i)
      points_.emplace(ringHash(node + "#" + std::to_string(i)), node);
}

const std::string& HashRing::ownerOf(std::string_view key) const {
  static const std::string kNone;
  if (points_.empty()) return kNone;
  auto it = points_.lower_bound(ringHash(key));
  // Past the last point the ring wraps: with points at 10 and 90, hash 50 belongs to 90's node and
  // hash 95 to 10's.
  return it == points_.end() ? points_.begin()->second : it->second;
}

}  // namespace zx::server::cluster
