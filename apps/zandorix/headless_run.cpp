#include "apps/zandorix/headless_run.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

#include "apps/zandorix/autoplay.h"
#include "apps/zandorix/login_automation.h"
#include "apps/zandorix/menu_window.h"
#include "apps/zandorix/screen_capture.h"
#include "apps/zandorix/open_window.h"
#include "apps/zandorix/session_setup.h"
#include "engine/headless/headless.h"
#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "game/config/service_settings.h"
#include "services/desktop_notifications.h"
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
  // The JSON report is the only thing on standard output.
  if (!o.login.empty() || !o.menuWindow.empty())
    spdlog::set_default_logger(spdlog::stderr_color_mt("zandorix-headless"));
  headless::Runtime runtime(1.f / 30);
  EngineDevice& device = runtime.add({.name = "zandorix", .dataDir = o.dataDir, .seed = seedOf(o)});
  std::string error;
  const ScreenCapture capture = makeScreenCapture(error);
  if (!error.empty()) {
    spdlog::error("{}", error);
    return 1;
  }
  if (!capture && !o.screenshot.empty()) {
    spdlog::error("this build draws no screenshots (built without SDL)");
    return 1;
  }
  if (capture)
    headless::systemOf(device).screenshotWriter = [&](const std::string& path) {
      capture(device.scene(), path);
    };
  const ServiceSettings settings = loadServiceSettingsFromProcess();
  if (o.serverGiven && !services::provideNetworkServices(device, o.serverUrl,
                                                         {.dataDir = o.dataDir,
                                                          .socialUrl = settings.SocialUrl,
                                                          .socialAppId = settings.SocialAppID}))
    spdlog::warn("server address {} not understood; playing without services", o.serverUrl);
  // Headless runs never pop up on the desktop: their notifications go to the log.
  device.provide<Notifications>(services::makeDesktopNotifications(device, false));
  view::DrawList list;
  view::GestureRouter input(device);
  Autopilot pilot(device);
  {
    DeviceScope scope(device);
    prepareDevice(device);
    applyDeviceSettings(device, o.dataDir, o.animationSpeed);
    openFirstScreen(device, o.screen, o.bots, o.players);
    if (!o.menuWindow.empty()) openMenuWindowWhenReady(device, o.menuWindow);
    if (!o.open.empty())
      openWindowWhenReady(device, o.open, o.login.empty() ? o.screen : "MenuScene");
  }
  // The load happens in the first frame and the screen's components start in the next.
  runtime.step();
  runtime.step();
  std::optional<LoginAutomation> login;
  if (!o.login.empty()) login.emplace(device, o.login);
  // A real server answers on the real clock: virtual time must not run ahead of it, or every
  // time limit would pass before the first answer.
  const auto wallStart = std::chrono::steady_clock::now();
  const double virtualStart = runtime.now();
  const double end = runtime.now() + o.after;
  int framesAfterLogin = 0, framesAfterMenu = 0;
  while (runtime.now() < end && !headless::systemOf(device).quitRequested) {
    if (o.serverGiven)
      std::this_thread::sleep_until(wallStart +
                                    std::chrono::duration<double>(runtime.now() - virtualStart));
    runtime.step();
    list.build(device.scene());
    DeviceScope scope(device);
    pilot.step(list, input);
    if (login) {
      login->step();
      // Two more frames: the menu's components start, so the report and the screenshot show
      // the screen as a player first sees it.
      if (login->finished() && o.menuWindow.empty() && ++framesAfterLogin > 2) break;
    }
    // The window's transition has played: the report and the screenshot show it settled.
    if (!o.menuWindow.empty() && menuWindowOpened(device) && ++framesAfterMenu > 15) break;
  }
  spdlog::info("headless: {:.1f} s on screen {}, {} taps ({} missed)", runtime.now(),
               device.screens().current(), pilot.taps(), pilot.misses());
  if (!o.screenshot.empty()) {
    if (!capture(device.scene(), o.screenshot)) return 1;
    spdlog::info("screenshot {}", o.screenshot);
  }
  if (login) std::printf("%s\n", loginReport(device).c_str());
  if (!o.menuWindow.empty()) std::printf("%s\n", menuWindowReport(device, o.menuWindow).c_str());
  return 0;
}

}  // namespace zx::app
