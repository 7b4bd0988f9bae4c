#include "apps/zandorix/headless_run.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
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
#include "apps/zandorix/table_automation.h"
#include "apps/zandorix/session_setup.h"
#include "apps/zandorix/window_automation.h"
#include "engine/headless/headless.h"
#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "game/config/service_settings.h"
#include "platform/room.h"
#include "services/desktop_notifications.h"
#include "services/recording_share.h"
#include "services/services.h"

namespace zx::app {

namespace {
constexpr double kSearchSpeed = 5;

uint64_t seedOf(const Options& o) {
  return o.seed
             ? o.seed
             : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
// --background: away from AT to AT + SECONDS of the run (repeats are ignored by the device).
void followBackground(EngineDevice& device, const Options& o, double elapsed) {
  if (o.backgroundAt < 0) return;
  device.setApplicationPaused(elapsed >= o.backgroundAt &&
                              elapsed < o.backgroundAt + o.backgroundFor);
}
}  // namespace

int runHeadless(const Options& o) {
  // The JSON report is the only thing on standard output.
  if (!o.login.empty() || !o.window.empty() || !o.menuWindow.empty())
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
  // Shares are kept, not shown: there is no one to hand them to.
  device.provide<Share>(std::make_shared<services::RecordingShare>());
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
  std::optional<TableAutomation> table;
  if (auto choice = o.table.empty() ? std::nullopt : parseTableChoice(o.table)) {
    choice->vsComputer = o.vsComputer;
    table.emplace(device, *choice);
  }
  // A real server answers on the real clock: virtual time must not run ahead of it, or every
  // time limit would pass before the first answer.
  auto wallStart = std::chrono::steady_clock::now();
  double virtualStart = runtime.now();
  double pace = 1;
  const double end = runtime.now() + o.after;
  int framesAfterLogin = 0, framesAfterMenu = 0;
  while (runtime.now() < end && !headless::systemOf(device).quitRequested) {
    if (o.serverGiven)
      std::this_thread::sleep_until(
          wallStart + std::chrono::duration<double>((runtime.now() - virtualStart) / pace));
    runtime.step();
    followBackground(device, o, runtime.now() - virtualStart);
    list.build(device.scene());
    DeviceScope scope(device);
    input.followFocusRequest(list);
    pilot.step(list, input);
    if (login) {
      login->step();
      // Two more frames: the menu's components start, so the report and the screenshot show
      // the screen as a player first sees it.
      if (framesAfterLogin > 2 ||
          (login->finished() && o.menuWindow.empty() && ++framesAfterLogin > 2)) {
        if (!table) break;
        // Logged in: the table's waits and the match may run faster than the real clock; the
        // waits no more than kSearchSpeed times, so that clients started together still
        // reach one table within its wait for players.
        const double wanted = table->searching() ? std::min(o.speed, kSearchSpeed) : o.speed;
        if (pace != wanted) {
          wallStart = std::chrono::steady_clock::now();
          virtualStart = runtime.now();
          pace = wanted;
        }
        table->step();
        if (table->finished()) break;
      }
    }
    // The window's transition has played: the report and the screenshot show it settled.
    if (!o.menuWindow.empty() && menuWindowOpened(device) && ++framesAfterMenu > 15) break;
  }
  if (table && table->picked()) {
    // The last events (a finish) still reach the others before the connection closes.
    if (auto* room = device.service<RoomClient>()) room->sendOutgoingNow();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
      runtime.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!o.window.empty()) {
    {
      DeviceScope scope(device);
      openWindow(device, o.window);
    }
    // One more second for the answers the window waits for (the friends list, the pictures).
    const double shownUntil = runtime.now() + 1.0;
    while (runtime.now() < shownUntil) {
      if (o.serverGiven)
        std::this_thread::sleep_until(
            wallStart + std::chrono::duration<double>((runtime.now() - virtualStart) / pace));
      runtime.step();
    }
  }
  spdlog::info("headless: {:.1f} s on screen {}, {} taps ({} missed)", runtime.now(),
               device.screens().current(), pilot.taps(), pilot.misses());
  if (!o.screenshot.empty()) {
    if (!capture(device.scene(), o.screenshot)) return 1;
    spdlog::info("screenshot {}", o.screenshot);
  }
  if (table)
    std::printf("%s\n", tableReport(device, loginReport(device)).c_str());
  else if (login)
    std::printf("%s\n", loginReport(device).c_str());
  if (!o.window.empty()) std::printf("%s\n", windowReport(device, o.window).c_str());
  if (!o.menuWindow.empty()) std::printf("%s\n", menuWindowReport(device, o.menuWindow).c_str());
  return 0;
}

}  // namespace zx::app
