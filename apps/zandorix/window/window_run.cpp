/*
 * Runs the game in a desktop window: it settles the seed and data directory, builds the device,
 * attaches the SDL window, adds services and notifications, opens the first screen and hands
 * control to the window's loop. The device comes first because the steps after it take it as an
 * argument. A window that cannot be created ends the run with exit code 1, while services that
 * cannot be set up cost only a warning.
 */
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "apps/zandorix/headless_run.h"
#include "apps/zandorix/open_window.h"
#include "apps/zandorix/session_setup.h"
#include "engine/sdl/window_app.h"
#include "game/config/service_settings.h"
#include "game/scenes/art/art.h"
#include "services/desktop_notifications.h"
#include "services/services.h"

namespace zx::app {

namespace {
// $XDG_DATA_HOME/zandorix, or ~/.local/share/zandorix; empty (memory only) when neither exists.
std::string userDataDir() {
  std::filesystem::path base;
  // A variable set to an empty string counts as unset, so an empty XDG_DATA_HOME falls through to
  // HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local/share";
  else
    return {};
  // The error_code overload does not throw, so a directory that cannot be made ends in an empty
  // path too.
  std::error_code ec;
  std::filesystem::create_directories(base / "zandorix", ec);
  return ec ? std::string() : (base / "zandorix").string();
}
}  // namespace

int runWindow(const Options& o) {
  // Seed 0 means none was given; the clock then supplies one.
  const uint64_t seed =
      o.seed ? o.seed
             : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::string dataDir = o.dataDir.empty() ? userDataDir() : o.dataDir;
  EngineDevice device({.name = "zandorix", .dataDir = dataDir, .seed = seed});
  const ServiceSettings settings = loadServiceSettingsFromProcess();
  std::unique_ptr<sdl::WindowApp> app;
  try {
    app = std::make_unique<sdl::WindowApp>(device,
                                           sdl::WindowOptions{.width = o.width,
                                                              .height = o.height,
                                                              .softwareRenderer = o.software,
                                                              .icon = art::picture("pawn_red")});
  } catch (const std::exception& e) {
    spdlog::error("{} (try --headless, or set SDL_VIDEODRIVER)", e.what());
    return 1;
  }
  if (!services::provideNetworkServices(device, o.serverUrl,
                                        {.dataDir = device.config().dataDir,
                                         .socialUrl = settings.SocialUrl,
                                         .socialAppId = settings.SocialAppID}))
    spdlog::warn("server address {} not understood; playing without services", o.serverUrl);
  device.provide<Notifications>(services::makeDesktopNotifications(device, true));
  {
    // The scope covers the set-up only and ends before run() starts.
    DeviceScope scope(device);
    prepareDevice(device);
    applyDeviceSettings(device, dataDir, o.animationSpeed);
    openFirstScreen(device, o.screen, o.bots, o.players);
    if (!o.open.empty())
      openWindowWhenReady(device, o.open, o.login.empty() ? o.screen : "MenuScene");
  }
  return app->run();
}

}  // namespace zx::app
