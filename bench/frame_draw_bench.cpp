// The client frame of a running four-player match: drawing it off-screen at 1080 x 1920 with
// SDL's software renderer, and the update step alone. Resident memory is reported alongside.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/headless/headless.h"
#include "engine/sdl/offscreen.h"
#include "game/match/offline_match.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"

namespace {

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// A four-player match against bots, some seconds in (the local seat moves on its timer).
struct RunningMatch {
  zx::headless::Runtime runtime{1.f / 60};
  zx::EngineDevice& device = runtime.add({.name = "bench", .dataDir = "", .seed = 5});

  explicit RunningMatch(double seconds) {
    {
      zx::DeviceScope scope(device);
      zx::scenes::registerAllScreens(device);
      auto& holder =
          device.scene().create(std::string(zx::StaticGameVariablesController::ObjectName));
      holder.keepAcrossScreens();
      auto& vars = holder.add<zx::StaticGameVariablesController>();
      for (int i = 0; i < zx::art::kAvatarCount; ++i)
        vars.avatars.push_back(zx::art::picture(zx::art::avatarName(i)));
      auto& gm = zx::GameManager::Instance();
      gm.nameMy = "You";
      gm.avatarMy = vars.avatars[0];
      zx::match::prepareOfflineMatch(3);
      device.screens().load("GameScene");
    }
    runtime.advance(seconds);
  }
};

void BM_DrawMatchFrame4p(benchmark::State& state) {
  RunningMatch match(12);
  zx::sdl::OffscreenRenderer offscreen;
  offscreen.renderer().textures().setPrepareCopies(state.range(0) != 0);
  for (int i = 0; i < 3; ++i)
    offscreen.render(match.device.scene());  // textures made, copies prepared
  for (auto _ : state) {
    offscreen.render(match.device.scene());
    benchmark::ClobberMemory();
  }
  const auto& stats = offscreen.renderer().stats();
  state.counters["items"] = static_cast<double>(offscreen.drawList().items().size());
  state.counters["copies"] = stats.copies;
  state.counters["modulated"] = stats.modulated;
  state.counters["geometry"] = stats.geometry;
  state.counters["rss_mb"] = residentMegabytes();
}
BENCHMARK(BM_DrawMatchFrame4p)->ArgName("prepared")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One frame's update of a match in play: a fresh match every 50 s of game time, so the
// figure never drifts into the idle frames after a finish.
// The floor under every frame: clearing the target and presenting it.
void BM_DrawEmptyFrame(benchmark::State& state) {
  zx::headless::Runtime runtime{1.f / 60};
  zx::EngineDevice& device = runtime.add({.name = "empty", .dataDir = "", .seed = 1});
  zx::sdl::OffscreenRenderer offscreen;
  for (auto _ : state) offscreen.render(device.scene());
}
BENCHMARK(BM_DrawEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_MatchUpdate4p(benchmark::State& state) {
  auto match = std::make_unique<RunningMatch>(12);
  int steps = 0;
  for (auto _ : state) {
    if (++steps % 3000 == 0) {
      state.PauseTiming();
      match = std::make_unique<RunningMatch>(12);
      state.ResumeTiming();
    }
    match->runtime.step();
  }
  state.counters["rss_mb"] = residentMegabytes();
}
BENCHMARK(BM_MatchUpdate4p)->Unit(benchmark::kMicrosecond);

// Reading the scene into the draw list, the part of drawing that is ours alone.
void BM_BuildDrawList4p(benchmark::State& state) {
  RunningMatch match(12);
  zx::view::DrawList list;
  for (auto _ : state) {
    list.build(match.device.scene());
    benchmark::DoNotOptimize(list.items().data());
  }
}
BENCHMARK(BM_BuildDrawList4p)->Unit(benchmark::kMicrosecond);

}  // namespace
