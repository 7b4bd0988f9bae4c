// The match: rules (moves checked per second) and the simulator (four-phone rooms per second,
// with the ratio of virtual to wall time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <spdlog/spdlog.h>

#include "rules/ludo_board.h"
#include "rules/match_rules.h"
// The simulator's room, linked from the simulator's library.
#include "apps/zandorix-sim/match_room.h"

namespace {

using namespace zx::rules;

// Boards in mid-match: pawns spread over the routes, some joints.
std::vector<LudoBoard> sampleBoards(int count) {
  std::mt19937 rng(42);
  std::vector<LudoBoard> boards;
  for (int b = 0; b < count; ++b) {
    LudoBoard board(RuleSet{b % 2 == 0, b % 3 != 0, b % 3 == 2});
    for (int p = 0; p < kPawns; ++p)
      board.place(static_cast<PawnCode>(p), static_cast<int>(rng() % 60) - 4);
    boards.push_back(board);
  }
  return boards;
}

void BM_RulesMovesChecked(benchmark::State& state) {
  auto boards = sampleBoards(64);
  int64_t checked = 0;
  for (auto _ : state) {
    for (auto& board : boards)
      for (int p = 0; p < kPawns; ++p)
        for (int roll = 1; roll <= 6; ++roll)
          benchmark::DoNotOptimize(board.canMove(static_cast<PawnCode>(p), roll));
    checked += 64 * kPawns * 6;
  }
  state.SetItemsProcessed(checked);
}
BENCHMARK(BM_RulesMovesChecked);

void BM_BotDecision(benchmark::State& state) {
  auto boards = sampleBoards(64);
  int64_t decided = 0;
  for (auto _ : state) {
    for (auto& board : boards)
      for (int roll = 1; roll <= 6; ++roll) {
        MoveDecision d = decideMove(board, 1, roll, 0);
        benchmark::DoNotOptimize(chooseBotPawn(board, d.movable, roll));
      }
    decided += 64 * 6;
  }
  state.SetItemsProcessed(decided);
}
BENCHMARK(BM_BotDecision);

// A whole four-phone room without latency: matches per second and virtual seconds per wall second.
void BM_SimFourPhoneRoom(benchmark::State& state) {
  spdlog::set_level(spdlog::level::err);
  double virtualSeconds = 0, wallSeconds = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    zx::sim::MatchRoomConfig config;
    config.players = 4;
    config.humans = 4;
    config.minLatencyMs = config.maxLatencyMs = 0;
    config.seed = seed++;
    const auto start = std::chrono::steady_clock::now();
    zx::sim::MatchRoomResult r = zx::sim::playMatchRoom(config);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtualSeconds += r.virtualSeconds;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["virtual_per_wall"] = wallSeconds > 0 ? virtualSeconds / wallSeconds : 0;
  state.counters["device_frame_us"] =
      virtualSeconds > 0 ? wallSeconds * 1e6 / (virtualSeconds * 60 * 4) : 0;
}
BENCHMARK(BM_SimFourPhoneRoom)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
