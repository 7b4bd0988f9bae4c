/*
 * Copies one base configuration per match with its own seed, plays them all, then folds the
 * per-match results into totals and one signature.
 */
#include "match_batch.h"

#include <chrono>

#include "bench_signature.h"

namespace zx::sim {

// Unsigned arithmetic wraps on overflow. Run seed 2, match 5 gives 2000011; runs with neighbouring
// seeds share no match seed below 1000003 matches.
uint64_t matchSeed(uint64_t runSeed, int match) {
  return runSeed * 1000003ull + static_cast<uint64_t>(match);
}

MatchBatch runMatchBatch(const MatchRoomConfig& base, uint64_t seed, int matches,
                         int concurrently) {
  std::vector<MatchRoomConfig> configs;
  for (int m = 0; m < matches; ++m) {
    configs.push_back(base);
    configs.back().seed = matchSeed(seed, m);
  }
  const auto start = std::chrono::steady_clock::now();
  MatchBatch batch;
  // Results sit at their configuration's index whichever thread finishes first, which keeps the
  // signature's order fixed.
  batch.results = playMatchRooms(configs, concurrently);
  // Timed around the whole call, because rooms played side by side overlap and their own wall
  // times would add up to more.
  batch.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  BenchSignature signature;
  for (const MatchRoomResult& r : batch.results) {
    batch.finished += r.finished;
    batch.desyncs += r.desyncs;
    batch.turns += r.turns;
    batch.events += r.events;
    batch.virtualSeconds += r.virtualSeconds;
    batch.refereed += r.refereed;
    batch.refusedMoves += r.refusedMoves;
    batch.seedsVerified += r.seedsVerified;
    batch.seedsRefuted += r.seedsRefuted;
    batch.refereeTurns += r.refereeTurns;
    batch.refereeDesyncs += r.refereeDesyncs;
    batch.drops += r.drops;
    batch.rejoins += r.rejoins;
    batch.toldMatchLost += r.toldMatchLost;
    batch.ledgerMismatches += r.ledgerMismatches;
    batch.refereeSeconds += r.refereeSeconds;
    // A match that failed in set-up has no hashes but still adds its zero turn count.
    signature.addMatch(r.turnHashes);
  }
  batch.signature = signature.hex();
  return batch;
}

}  // namespace zx::sim
