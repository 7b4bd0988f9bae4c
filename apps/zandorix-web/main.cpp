// zandorix in a browser page. The page hands its query over as the command line
// (?login=guest&table=Classic:TwoPlayer:500&speed=20 is --login guest --table ... --speed 20),
// so the browser takes the headless client's automation; window.zandorix.report() answers
// with the object the headless JSON line prints.
#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "apps/zandorix/autoplay.h"
#include "apps/zandorix/login_automation.h"
#include "apps/zandorix/open_window.h"
#include "apps/zandorix/options.h"
#include "apps/zandorix/session_setup.h"
#include "apps/zandorix/table_automation.h"
#include "engine/engine_device.h"
#include "engine/web/web_app.h"
#include "game/config/service_settings.h"
#include "platform/share.h"
#include "services/web/browser_services.h"

namespace {

constexpr const char* kDataDir = "/zandorix";  // the page keeps it in the browser's storage
constexpr double kSearchSpeed = 5;             // as the headless client's table search

struct Page {
  std::unique_ptr<zx::EngineDevice> device;
  std::unique_ptr<zx::web::WebApp> app;
  std::optional<zx::app::LoginAutomation> login;
  std::optional<zx::app::TableAutomation> table;
  std::optional<zx::app::Autopilot> pilot;
  zx::app::Options options;
  int framesAfterLogin = 0;
  bool automationDone = false;
  std::string lastReport, lastStats;
};

Page& page() {
  static Page p;
  return p;
}

// The server of the page's origin unless the query names one.
zx::services::BrowserServer serverOf(const zx::app::Options& o) {
  if (o.serverGiven) {
    std::string http = o.serverUrl;
    if (http.rfind("ws", 0) == 0) http.replace(0, 2, "http");
    std::string ws = http;
    ws.replace(0, 4, "ws");
    return {ws, http};
  }
  char* origin = reinterpret_cast<char*>(EM_ASM_INT({
    var n = lengthBytesUTF8(location.origin) + 1;
    var p = _malloc(n);
    stringToUTF8(location.origin, p, n);
    return p;
  }));
  std::string http = origin;
  std::free(origin);
  std::string ws = http;
  ws.replace(0, 4, "ws");
  return {ws, http};
}

// The automation the query asked for, after every frame, as the headless client runs it.
void automate(const zx::view::DrawList& list, zx::view::GestureRouter& input) {
  Page& p = page();
  if (p.pilot) p.pilot->step(list, input);
  if (!p.login || p.automationDone) return;
  p.login->step();
  if (!p.login->finished() || ++p.framesAfterLogin <= 2) return;
  if (!p.table) {
    p.automationDone = true;
    return;
  }
  p.app->setPace(p.table->searching() ? std::min(p.options.speed, kSearchSpeed) : p.options.speed);
  p.table->step();
  if (p.table->finished()) {
    p.automationDone = true;
    p.app->setPace(1);
  }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* zandorix_report() {
  Page& p = page();
  if (!p.device) return "{}";
  p.lastReport = zx::app::tableReport(*p.device, zx::app::loginReport(*p.device));
  return p.lastReport.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* zandorix_stats() {
  Page& p = page();
  if (!p.app) return "{}";
  const auto& s = p.app->stats();
  p.lastStats =
      nlohmann::json{{"frames_drawn", s.drawn},
                     {"frames_skipped", s.skipped},
                     {"last_draw_ms", s.lastDrawMs},
                     {"mean_draw_ms", s.drawn ? s.totalDrawMs / s.drawn : 0.0},
                     {"worst_draw_ms", s.worstDrawMs},
                     {"steady_frames", s.steadyDrawn},
                     {"steady_draw_ms", s.steadyDrawn ? s.steadyDrawMs / s.steadyDrawn : 0.0},
                     {"steady_worst_ms", s.steadyWorstMs},
                     {"automation_done", p.automationDone},
                     {"held", p.app->held()}}
          .dump();
  return p.lastStats.c_str();
}

int main(int argc, char** argv) {
  std::string error;
  auto options = zx::app::parseOptions(argc, argv, error);
  if (!options || !zx::app::isKnownScreen(options->screen)) {
    spdlog::error("zandorix: {}", error.empty() ? "no such screen" : error);
    return 2;
  }
  Page& p = page();
  p.options = *options;
  const uint64_t seed =
      options->seed
          ? options->seed
          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  p.device = std::make_unique<zx::EngineDevice>(
      zx::DeviceConfig{.name = "zandorix", .dataDir = kDataDir, .seed = seed});
  zx::EngineDevice& device = *p.device;
  p.app = std::make_unique<zx::web::WebApp>(device);
  const zx::ServiceSettings settings = zx::loadServiceSettingsFromProcess();
  zx::services::provideBrowserServices(
      device, serverOf(*options),
      {.dataDir = kDataDir, .socialUrl = settings.SocialUrl, .socialAppId = settings.SocialAppID});
  {
    zx::DeviceScope scope(device);
    zx::app::prepareDevice(device);
    zx::app::applyDeviceSettings(device, kDataDir, options->animationSpeed);
    zx::app::openFirstScreen(device, options->screen, options->bots, options->players);
    if (!options->open.empty())
      zx::app::openWindowWhenReady(device, options->open,
                                   options->login.empty() ? options->screen : "MenuScene");
  }
  if (!options->login.empty()) p.login.emplace(device, options->login);
  if (auto choice =
          options->table.empty() ? std::nullopt : zx::app::parseTableChoice(options->table))
    p.table.emplace(device, *choice);
  // With a screenshot asked for, the game stops after `after` seconds (the still screen is the
  // test's to take); otherwise the local seats play themselves when the page was asked to play.
  // The headless client's two frames of loading and starting, then `after`.
  if (!options->screenshot.empty())
    p.app->holdAfter(2.0 / 30 + options->after);
  else if (p.table || options->after > 0)
    p.pilot.emplace(device);
  if (options->after > 0 && !p.table) p.app->setPace(std::max(1.0, options->speed));
  p.app->setFrameHook(automate);
  p.app->start();
  return 0;
}
