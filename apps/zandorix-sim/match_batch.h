#pragma once
// A run of the simulator: `matches` rooms of one configuration, match m seeded with
// seed * 1000003 + m, and the run's totals with its bench signature.

#include <cstdint>
#include <string>
#include <vector>

#include "match_room.h"

namespace zx::sim {

struct MatchBatch {
  std::vector<MatchRoomResult> results;  // in match order
  int finished = 0, desyncs = 0;
  long turns = 0, events = 0;
  int refereed = 0;       // matches the server's referee followed
  long refusedMoves = 0;  // turn commands it refused
  int seedsVerified = 0, seedsRefuted = 0;
  long refereeTurns = 0;
  int refereeDesyncs = 0;
  int drops = 0, rejoins = 0, toldMatchLost = 0, ledgerMismatches = 0;
  double refereeSeconds = 0;
  double virtualSeconds = 0;
  double wallSeconds = 0;  // the whole run, real time
  std::string signature;   // BenchSignature over the matches in order
};

uint64_t matchSeed(uint64_t runSeed, int match);

// Up to `concurrently` rooms at a time; the signature does not depend on it.
MatchBatch runMatchBatch(const MatchRoomConfig& base, uint64_t seed, int matches,
                         int concurrently = 1);

}  // namespace zx::sim
