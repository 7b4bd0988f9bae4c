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
const Pin kPins[] = {
    {"4 players, 2 phones, Classic", 4, 2, MyGameMode::Classic, 0.05, 7, 3, "85b04eabb8eae02b"},
    {"2 players, Master", 2, 2, MyGameMode::Master, 0, 2, 3, "af63fba9961d1625"},
    {"3 players, Quick, leavers", 3, 3, MyGameMode::Quick, 0.5, 3, 3, "39a1435d423f58c7"},
    {"4 phones, Quick, all may leave", 4, 4, MyGameMode::Quick, 1, 4, 2, "8242a5494d12cca0"},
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
    EXPECT_EQ(batch.signature, pin.signature)
        << pin.what << ": play changed. If that is intended, pin \"" << batch.signature
        << "\" in kPins (tests/harness/bench_signature_test.cpp).";
  }
}

}  // namespace
