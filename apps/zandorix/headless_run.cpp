#include "apps/zandorix/headless_run.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>

#include "apps/zandorix/autoplay.h"
#include "apps/zandorix/session_setup.h"
#include "engine/headless/headless.h"
#include "engine/sdl/input_router.h"
#include "engine/sdl/offscreen.h"
#include "services/services.h"

namespace zx::app {

namespace {
uint64_t seedOf(const Options& o) {
  return o.seed
             ? o.seed
             : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
}  // namespace

int runHeadless(const Options& o) {
  headless::Runtime runtime(1.f / 30);
  EngineDevice& device = runtime.add({.name = "zandorix", .dataDir = o.dataDir, .seed = seedOf(o)});
  std::unique_ptr<sdl::OffscreenRenderer> offscreen;
  try {
    offscreen = std::make_unique<sdl::OffscreenRenderer>();
  } catch (const std::exception& e) {
    spdlog::error("{}", e.what());
    return 1;
  }
  headless::systemOf(device).screenshotWriter = [&](const std::string& path) {
    offscreen->capture(device.scene(), path);
  };
  if (o.serverGiven && !services::provideNetworkServices(device, o.serverUrl))
    spdlog::warn("server address {} not understood; playing without services", o.serverUrl);
  sdl::InputRouter input(device);
  Autopilot pilot(device);
  {
    DeviceScope scope(device);
    prepareDevice(device);
    applyDeviceSettings(device, o.dataDir, o.animationSpeed);
    openFirstScreen(device, o.screen, o.bots, o.players);
  }
  // The load happens in the first frame and the screen's components start in the next.
  runtime.step();
  runtime.step();
  const double end = runtime.now() + o.after;
  while (runtime.now() < end && !headless::systemOf(device).quitRequested) {
    runtime.step();
    auto& list = offscreen->drawList();
    list.build(device.scene());
    DeviceScope scope(device);
    pilot.step(list, offscreen->mapping(), input);
  }
  spdlog::info("headless: {:.1f} s on screen {}, {} taps ({} missed)", runtime.now(),
               device.screens().current(), pilot.taps(), pilot.misses());
  if (!o.screenshot.empty()) {
    if (!offscreen->capture(device.scene(), o.screenshot)) return 1;
    spdlog::info("screenshot {}", o.screenshot);
  }
  return 0;
}

}  // namespace zx::app
