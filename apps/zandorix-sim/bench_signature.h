#pragma once
// One number for how a run of matches played: FNV-1a (64 bit) over, match by match in match
// order, the count of that match's turns and then every turn's board hash, each as 8 bytes,
// least significant first. A match contributes the longest hash list among its phones (the
// phone that saw the most turns), so a leaver's shorter list never decides it. The same seed
// and configuration on the in-memory network always give the same value; any change of play
// changes it.

#include <cstdint>
#include <string>
#include <vector>

namespace zx::sim {

class BenchSignature {
 public:
  void addMatch(const std::vector<uint64_t>& turnHashes);
  uint64_t value() const { return state_; }
  std::string hex() const;  // 16 lower-case hex digits

 private:
  void add(uint64_t word);
  uint64_t state_ = 0xcbf29ce484222325ull;  // FNV-1a offset basis
};

}  // namespace zx::sim
