// zandorix-sim for online matches: rooms of phones and bots on the in-memory network, one
// JSON line of results.
//   --matches N  --players 2|3|4  --humans H  --mode Classic|Master|Quick
//   --latency MIN-MAX (ms)  --leave-rate R  --timeout-rate R  --seed S  [--verbose]
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "match_room.h"

namespace {

bool parseMode(const char* text, zx::MyGameMode& mode) {
  if (!std::strcmp(text, "Classic")) mode = zx::MyGameMode::Classic;
  else if (!std::strcmp(text, "Master")) mode = zx::MyGameMode::Master;
  else if (!std::strcmp(text, "Quick")) mode = zx::MyGameMode::Quick;
  else return false;
  return true;
}

int usage(const char* why) {
  std::fprintf(stderr,
               "zandorix-sim: %s\nusage: zandorix-sim [--matches N] [--players 2|3|4] [--humans H] "
               "[--mode Classic|Master|Quick] [--latency MIN-MAX] [--leave-rate R] [--timeout-rate R] "
               "[--seed S] [--verbose]\n",
               why);
  return 2;
}

}  // namespace

int runMatchSim(int argc, char** argv) {
  zx::sim::MatchRoomConfig base;
  int matches = 10;
  uint64_t seed = 1;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const char* flag = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (!std::strcmp(flag, "--verbose")) { verbose = true; continue; }
    if (!(v = value())) return usage("a flag lacks its value");
    if (!std::strcmp(flag, "--matches")) matches = std::atoi(v);
    else if (!std::strcmp(flag, "--players")) base.players = std::atoi(v);
    else if (!std::strcmp(flag, "--humans")) base.humans = std::atoi(v);
    else if (!std::strcmp(flag, "--mode")) { if (!parseMode(v, base.mode)) return usage("unknown mode"); }
    else if (!std::strcmp(flag, "--latency")) {
      if (std::sscanf(v, "%lf-%lf", &base.minLatencyMs, &base.maxLatencyMs) != 2) return usage("latency is MIN-MAX");
    }
    else if (!std::strcmp(flag, "--leave-rate")) base.leaveRate = std::atof(v);
    else if (!std::strcmp(flag, "--timeout-rate")) base.timeoutRate = std::atof(v);
    else if (!std::strcmp(flag, "--seed")) seed = std::strtoull(v, nullptr, 10);
    else return usage("unknown flag");
  }
  if (base.players < 2 || base.players > 4) return usage("--players is 2, 3 or 4");
  if (base.humans < 1 || base.humans > base.players) return usage("--humans is 1 .. players");
  if (matches < 0 || base.minLatencyMs < 0 || base.maxLatencyMs < base.minLatencyMs) return usage("bad value");
  spdlog::set_level(verbose ? spdlog::level::info : spdlog::level::err);

  int finished = 0, desyncs = 0;
  long turns = 0, events = 0;
  double virtualSeconds = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int m = 0; m < matches; ++m) {
    zx::sim::MatchRoomConfig config = base;
    config.seed = seed * 1000003ull + static_cast<uint64_t>(m);
    zx::sim::MatchRoomResult r = zx::sim::playMatchRoom(config);
    finished += r.finished;
    desyncs += r.desyncs;
    turns += r.turns;
    events += r.events;
    virtualSeconds += r.virtualSeconds;
    if (verbose || !r.finished || r.desyncs)
      std::fprintf(stderr, "match %d: %s desyncs=%d turns=%d events=%d leavers=%d virtual=%.0fs %s\n", m,
                   r.finished ? "finished" : "UNFINISHED", r.desyncs, r.turns, r.events, r.leavers, r.virtualSeconds,
                   r.failure.c_str());
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "{\"matches\":%d,\"finished\":%d,\"desyncs\":%d,\"turns\":%ld,\"events\":%ld,\"virtual_s\":%.1f,"
      "\"wall_s\":%.3f,\"matches_per_s\":%.2f}\n",
      matches, finished, desyncs, turns, events, virtualSeconds, wall, wall > 0 ? matches / wall : 0.0);
  return finished == matches && desyncs == 0 ? 0 : 1;
}
