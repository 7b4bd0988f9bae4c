#include "apps/zandorix/options.h"

#include "apps/zandorix/menu_window.h"
#include "apps/zandorix/open_window.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace zx::app {

namespace {
template <class T>
bool number(std::string_view s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

const char* usage() {
  return "usage: zandorix [--screen NAME] [--bots 1|3] [--players 2-4] [--server URL] [--seed N] "
         "[--size WxH] [--software]\n"
         "                [--data DIR] [--animation-speed PERCENT] [--headless [--after SECONDS] "
         "[--screenshot FILE.png] [--login guest|email:ADDRESS:PASSWORD]]\n"
         "                [--open wheel|shop|emoji-shop|interstitial|video|chat]\n"
         "--animation-speed: pace of the boards' decorative motion, 0 (off) to 400, default 100;\n"
         "                   kept in the preferences for later runs\n"
         "screens: LoginSplash (default), MenuScene, Offline_Menu, Ludo, GameScene\n"
         "--login (headless): logs in as a guest (the device identity is kept in --data DIR) or\n"
         "  with an e-mail account, waits for the menu (at most --after seconds, paced on the "
         "real\n"
         "  clock when a server is given) and prints one JSON line: screen, player_id, name, "
         "coins,\n"
         "  avatar, logged_type, connection_lost.\n"
         "--menu WINDOW (headless): once the menu is up (after --login, or with --screen "
         "MenuScene)\n"
         "  opens one of: main, tables, vs-computer, config-2, config-4, private, settings, "
         "profile,\n"
         "  edit-profile, nickname, rate, message; then prints one JSON line: screen, window, "
         "shown,\n"
         "  texts (what the window shows), buttons (its buttons that take a tap), coins, name.\n"
         "--open: opens a window once the first screen (the menu with --login) is up: the\n"
         "  fortune wheel, the shop on its phrase or emoji tab, an interstitial or the rewarded\n"
         "  video for coins once one has loaded, or the match screen's chat window.\n"
         "  ZANDORIX_ADS_FILL_PERCENT (0-100) and ZANDORIX_ADS_FAIL_LOADS set how the house\n"
         "  adverts load.\n";
}

std::optional<EmailLogin> parseEmailLogin(const std::string& login) {
  constexpr std::string_view prefix = "email:";
  if (login.rfind(prefix, 0) != 0) return std::nullopt;
  const auto colon = login.find(':', prefix.size());
  if (colon == std::string::npos || colon == prefix.size()) return std::nullopt;
  return EmailLogin{login.substr(prefix.size(), colon - prefix.size()), login.substr(colon + 1)};
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--screen") {
      if (!value(v)) return std::nullopt;
      o.screen = v;
    } else if (a == "--bots") {
      if (!value(v)) return std::nullopt;
      if (!number(v, o.bots) || (o.bots != 1 && o.bots != 3))
        return error = "--bots takes 1 or 3", std::nullopt;
    } else if (a == "--players") {
      if (!value(v)) return std::nullopt;
      if (!number(v, o.players) || o.players < 2 || o.players > 4)
        return error = "--players takes 2, 3 or 4", std::nullopt;
    } else if (a == "--server") {
      if (!value(v)) return std::nullopt;
      o.serverUrl = v;
      o.serverGiven = true;
    } else if (a == "--seed") {
      if (!value(v) || !number(v, o.seed)) return error = "--seed takes a number", std::nullopt;
    } else if (a == "--after") {
      if (!value(v)) return std::nullopt;
      const std::string s(v);
      char* end = nullptr;
      o.after = std::strtod(s.c_str(), &end);
      if (end != s.c_str() + s.size() || !(o.after >= 0 && o.after <= 36000))
        return error = "--after takes seconds (0 to 36000)", std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(v)) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--animation-speed") {
      if (!value(v)) return std::nullopt;
      if (!number(v, o.animationSpeed) || o.animationSpeed < 0 || o.animationSpeed > 400)
        return error = "--animation-speed takes a percentage from 0 to 400", std::nullopt;
    } else if (a == "--login") {
      if (!value(v)) return std::nullopt;
      o.login = v;
      if (o.login != "guest" && !parseEmailLogin(o.login))
        return error = "--login takes guest or email:ADDRESS:PASSWORD", std::nullopt;
    } else if (a == "--menu") {
      if (!value(v)) return std::nullopt;
      o.menuWindow = v;
      if (!isMenuWindow(o.menuWindow))
        return error = std::string("--menu takes ") + menuWindowNames(), std::nullopt;
    } else if (a == "--open") {
      if (!value(v)) return std::nullopt;
      o.open = v;
      if (!isKnownWindow(o.open))
        return error = "--open takes wheel, shop, emoji-shop, interstitial, video or chat",
               std::nullopt;
    } else if (a == "--data") {
      if (!value(v)) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      const auto x = v.find('x');
      if (x == std::string_view::npos || !number(v.substr(0, x), o.width) ||
          !number(v.substr(x + 1), o.height) || o.width < 90 || o.height < 160 || o.width > 8192 ||
          o.height > 8192)
        return error = "--size takes WIDTHxHEIGHT, e.g. 540x960", std::nullopt;
    } else if (a == "--help" || a == "-h") {
      error = "";
      return std::nullopt;
    } else {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  if (!o.screenshot.empty() && !o.headless)
    return error = "--screenshot needs --headless", std::nullopt;
  if (!o.login.empty() && !o.headless) return error = "--login needs --headless", std::nullopt;
  if (!o.menuWindow.empty() && !o.headless) return error = "--menu needs --headless", std::nullopt;
  if (!o.serverGiven)
    if (const char* env = std::getenv("ZANDORIX_SERVER"); env && *env)
      o.serverUrl = env, o.serverGiven = true;
  if (o.serverUrl.empty()) o.serverUrl = "ws://127.0.0.1:7350";
  return o;
}

}  // namespace zx::app
