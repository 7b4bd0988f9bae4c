#pragma once
// Consistent hashing of keys (tables, private codes) over the live nodes: each node holds many
// points on a 64-bit ring and a key belongs to the first point at or after its hash, so when a
// node comes or goes only the keys of its own arcs move.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zx::server::cluster {

class HashRing {
 public:
  static constexpr int kPointsPerNode = 64;

  explicit HashRing(const std::vector<std::string>& nodes = {});
  // The node that owns `key`; empty when the ring has no nodes.
  const std::string& ownerOf(std::string_view key) const;
  bool empty() const { return points_.empty(); }

 private:
  std::map<std::uint64_t, std::string> points_;
};

// A well-spread 64-bit hash (FNV-1a, then a finaliser that mixes every bit).
std::uint64_t ringHash(std::string_view text);

}  // namespace zx::server::cluster
