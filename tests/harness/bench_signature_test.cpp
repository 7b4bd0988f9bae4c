// The bench signature: pinned for fixed seeds so that any change of play is a deliberate one.
#include "bench_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_batch.h"

using namespace zx;
using namespace zx::sim;

namespace {

TEST(BenchSignature, TellsApartTheOrderOfTurnsAndWhereMatchesEnd) {
  auto of = [](const std::vector<std::vector<uint64_t>>& matches) {
    BenchSignature s;
    for (const auto& m : matches) s.addMatch(m);
    return s.value();
  };
  const uint64_t base = of({{1, 2}, {3}});
  EXPECT_NE(base, of({{2, 1}, {3}}));
  EXPECT_NE(base, of({{1}, {2, 3}}));
  EXPECT_NE(base, of({{3}, {1, 2}}));
  EXPECT_NE(of({}), of({{}}));
  EXPECT_EQ(base, of({{1, 2}, {3}}));
}

struct Pin {
  const char* what;
  int players, humans;
  MyGameMode mode;
  double leaveRate;
  uint64_t seed;
  int matches;
  const char* signature;
};

// The same runs as `zandorix-sim --matches M --players P --humans H --mode X --leave-rate R
// --seed S`. When play changes on purpose, take the new values from the failures below.
// (Re-pinned when the server began dealing the throws and the bots' script from each match's
// seed: every throw changed, not the rules; the three-player pin when private rooms began
// naming their rule mode; and the bots' pin when the server began dealing the bots' throws one
// by one in the match's order of throws instead of publishing them ahead.)
const Pin kPins[] = {
    {"4 players, 2 phones, Classic", 4, 2, MyGameMode::Classic, 0.05, 7, 3, "b47f23fae0125ea7"},
    {"2 players, Master", 2, 2, MyGameMode::Master, 0, 2, 3, "4bcfc32618c492e3"},
    {"3 players, Quick, leavers", 3, 3, MyGameMode::Quick, 0.5, 3, 3, "8298d287c55fad55"},
    {"4 phones, Quick, all may leave", 4, 4, MyGameMode::Quick, 1, 4, 2, "6d21ab0f2a7ab26b"},
};

TEST(BenchSignature, PinnedForFixedSeeds) {
  for (const Pin& pin : kPins) {
    MatchRoomConfig config;
    config.players = pin.players;
    config.humans = pin.humans;
    config.mode = pin.mode;
    config.leaveRate = pin.leaveRate;
    const MatchBatch batch = runMatchBatch(config, pin.seed, pin.matches);
    EXPECT_EQ(batch.finished, pin.matches) << pin.what;
    EXPECT_EQ(batch.desyncs, 0) << pin.what;
    EXPECT_EQ(batch.refusedMoves, 0) << pin.what;
    EXPECT_EQ(batch.seedsRefuted, 0) << pin.what;
    EXPECT_GT(batch.seedsVerified, 0) << pin.what;
    EXPECT_EQ(batch.refereeDesyncs, 0) << pin.what << ": the server's referee saw another board";
    EXPECT_GT(batch.refereeTurns, 0) << pin.what;
    EXPECT_EQ(batch.signature, pin.signature)
        << pin.what << ": play changed. If that is intended, pin \"" << batch.signature
        << "\" in kPins (tests/harness/bench_signature_test.cpp).";
  }
}

}  // namespace
