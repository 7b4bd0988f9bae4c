/*
 * Folds words into a running hash byte by byte; the turn count goes in before a match's hashes, so
 * shifting a turn between neighbouring matches changes the value.
 */
#include "bench_signature.h"

#include <cstdio>

namespace zx::sim {

void BenchSignature::add(uint64_t word) {
  for (int byte = 0; byte < 8; ++byte) {
    state_ ^= (word >> (8 * byte)) & 0xffu;
    state_ *= 0x100000001b3ull;  // FNV-1a prime
  }
}

void BenchSignature::addMatch(const std::vector<uint64_t>& turnHashes) {
  add(turnHashes.size());
  for (uint64_t h : turnHashes) add(h);
}

std::string BenchSignature::hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state_));
  return text;
}

}  // namespace zx::sim
