/*
 * Turns the command line into Options, or into an error text when something in it is wrong.
 * parseOptions() walks the arguments once, checking each value as it is read, and tests the rules
 * between options only after the loop, so their order on the command line does not matter. The
 * table and e-mail parsers serve here as checks: the options keep the original text, and whoever
 * needs the parts parses it again. The server address is settled last, from the option, the
 * environment or a local default.
 */
#include "apps/zandorix/options.h"

#include "apps/zandorix/menu_window.h"
#include "apps/zandorix/open_window.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "game/config/static_strings.h"

namespace zx::app {

namespace {
// The whole text must be one number. "12" passes; "12x" stops at the x and is refused, as are an
// empty text, a leading space or plus sign, and a value too large for T.
template <class T>
bool number(std::string_view s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// AT:SECONDS, both plain non-negative decimals of at most ten hours.
bool backgroundSpan(std::string_view v, double& at, double& seconds) {
  // "5:2" splits into 5, when the app leaves the foreground, and 2, how long it stays away.
  const auto colon = v.find(':');
  if (colon == std::string_view::npos) return false;
  // strtod needs a terminated string, which a piece of a string_view is not, hence the copy. The
  // range test also refuses "nan", since comparisons with it are false, and "inf", which is above
  // the limit.
  auto decimal = [](std::string_view s, double& out) {
    const std::string text(s);
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && out >= 0 && out <= 36000;
  };
  return decimal(v.substr(0, colon), at) && decimal(v.substr(colon + 1), seconds);
}
}  // namespace

// main() prints this to stdout when help was asked for and to stderr after an error. The names in
// it are typed by hand, so a window or option added elsewhere has to be added here too.
const char* usage() {
  return "usage: zandorix [--screen NAME] [--bots 1|3] [--players 2-4] [--server URL] [--seed N] "
         "[--size WxH] [--software]\n"
         "                [--data DIR] [--animation-speed PERCENT] [--headless [--after SECONDS] "
         "[--screenshot FILE.png] [--login guest|email:ADDRESS:PASSWORD]]\n"
         "                [--table MODE:TYPE:STAKE [--vs-computer] [--speed X]]\n"
         "                [--background AT:SECONDS]\n"
         "                [--open wheel|shop|emoji-shop|interstitial|video|chat] [--window NAME]\n"
         "                [--menu WINDOW]\n"
         "--animation-speed: pace of the boards' decorative motion, 0 (off) to 400, default 100;\n"
         "                   kept in the preferences for later runs\n"
         "screens: LoginSplash (default), MenuScene, Offline_Menu, Ludo, GameScene\n"
         "--background AT:SECONDS (headless): the app goes to the background AT seconds after the\n"
         "  start and comes back SECONDS later, as a phone's home button would.\n"
         "--login (headless): logs in as a guest (the device identity is kept in --data DIR) or\n"
         "  with an e-mail account, waits for the menu (at most --after seconds, paced on the "
         "real\n"
         "  clock when a server is given) and prints one JSON line: screen, player_id, name, "
         "coins,\n"
         "  avatar, logged_type, connection_lost, message (the menu's message dialog, null when\n"
         "  closed) and match_finding (the match-finding screen: shown, seats, slots, countdown,\n"
         "  code, buttons, failed_to_join and failed_text, what its failed-to-join window says).\n"
         "--menu WINDOW (headless): once the menu is up (after --login, or with --screen "
         "MenuScene)\n"
         "  opens one of: main, tables, vs-computer, config-2, config-4, private, settings, "
         "profile,\n"
         "  edit-profile, nickname, rate, quit, message; then prints one JSON line: screen, "
         "window, "
         "shown,\n"
         "  texts (what the window shows), buttons (its buttons that take a tap), levels (its\n"
         "  sliders in percent, such as the settings' VolumeSlider), coins, name.\n"
         "--open: opens a window once the first screen (the menu with --login) is up: the\n"
         "  fortune wheel, the shop on its phrase or emoji tab, an interstitial or the rewarded\n"
         "  video for coins once one has loaded, or the match screen's chat window.\n"
         "  ZANDORIX_ADS_FILL_PERCENT (0-100) and ZANDORIX_ADS_FAIL_LOADS set how the house\n"
         "  adverts load.\n"
         "  ZANDORIX_PICTURES_FROM_LOCAL_NETWORK=1 lets players' pictures come from loopback,\n"
         "  private or link-local addresses (a development server on this machine; refused\n"
         "  otherwise).\n"
         "--window NAME (headless): after the login (or the first screen) opens one of friends,\n"
         "  code, invitation, friend-request, connection-lost, match-lost (the dialogs with a\n"
         "  sample sender), plays one more second, takes the screenshot there and prints one\n"
         "  JSON line: window, screen, shown, texts (and for friends: entries with id, name,\n"
         "  status, shown).\n"
         "--table MODE:TYPE:STAKE (headless, with --login): after the login picks that table\n"
         "  (MODE Classic|Master|Quick, TYPE TwoPlayer|FourPlayer, STAKE one of the table stakes,\n"
         "  e.g. Classic:TwoPlayer:500), waits on the match-finding screen, plays the match with\n"
         "  the autopilot and adds to the JSON line: places (player id to place), turns and\n"
         "  board_hash (the board's hash after the last turn, hexadecimal). When the server still\n"
         "  holds a seat of this player in a running match (the client was stopped or cut off\n"
         "  mid-match), the login goes straight back into it instead, plays it on and adds\n"
         "  \"rejoined\": true. A match whose connection broke and could not be taken back\n"
         "  stops its board and adds \"board_stopped\": true and match_lost (the notice's text).\n"
         "--vs-computer (with --table): plays that table against the computer, as VS COMPUTER\n"
         "  does: logged in, a table of the player and bots at the server, for the stake (its\n"
         "  dice, the stake and the prize booked there).\n"
         "--speed X (headless with a server): virtual seconds per real second once logged in,\n"
         "  1 to 100 (default 1): the match passes X times faster, the search for the table at\n"
         "  most 5 times (clients started together still meet within its 10 s wait).\n";
}

// In "Classic:TwoPlayer:500" the colons are at 7 and 17, so the mode is the first 7 characters,
// the type the 9 from position 8, and the stake is read from position 18.
std::optional<TableChoice> parseTableChoice(const std::string& table) {
  const auto first = table.find(':');
  // If the first colon is missing, its npos is passed on to second, so the single test below
  // covers both colons.
  const auto second = first == std::string::npos ? first : table.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string mode = table.substr(0, first),
                    type = table.substr(first + 1, second - first - 1);
  TableChoice c;
  if (mode == "Classic")
    c.mode = MyGameMode::Classic;
  else if (mode == "Master")
    c.mode = MyGameMode::Master;
  else if (mode == "Quick")
    c.mode = MyGameMode::Quick;
  else
    return std::nullopt;
  if (type == "TwoPlayer")
    c.type = MyGameType::TwoPlayer;
  else if (type == "FourPlayer")
    c.type = MyGameType::FourPlayer;
  else if (type == "Private")  // a private room of the player's own, with its code
    c.type = MyGameType::Private;
  else
    return std::nullopt;
  // number() must use up the rest of the text, so a fourth field, as in "500:1", is refused.
  if (!number(std::string_view(table).substr(second + 1), c.stake)) return std::nullopt;
  // A well-formed number is not enough: the stake has to be one of the game's fixed table stakes.
  const auto& stakes = StaticStrings::bidValues;
  if (std::find(stakes.begin(), stakes.end(), c.stake) == stakes.end()) return std::nullopt;
  return c;
}

// Only the first colon after the prefix separates the parts, so a password may contain colons:
// "email:me:x:y" gives the address "me" and the password "x:y". An empty address is refused, an
// empty password is accepted.
std::optional<EmailLogin> parseEmailLogin(const std::string& login) {
  constexpr std::string_view prefix = "email:";
  if (login.rfind(prefix, 0) != 0) return std::nullopt;
  const auto colon = login.find(':', prefix.size());
  if (colon == std::string::npos || colon == prefix.size()) return std::nullopt;
  return EmailLogin{login.substr(prefix.size(), colon - prefix.size()), login.substr(colon + 1)};
}

// An empty result has two meanings. With a text in error the command line was wrong and main()
// exits with 2; with error empty, help was asked for and it exits with 0. When an option is
// repeated, the later value replaces the earlier one.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read it as an option.
    // It is taken whatever it looks like: in "--login --headless" the second word becomes the
    // login and is then refused.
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
    } else if (a == "--background") {
      if (!value(v)) return std::nullopt;
      // In these returns the assignment binds tighter than the comma, so the message is stored
      // first and nullopt is what gets returned.
      if (!backgroundSpan(v, o.backgroundAt, o.backgroundFor))
        return error = "--background takes AT:SECONDS, e.g. 5:2", std::nullopt;
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--screen") {
      if (!value(v)) return std::nullopt;
      // The name is not checked here; main() tests it with isKnownScreen() after parsing.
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
      // A missing value and a bad number share one message, which replaces the text value() has
      // just set.
      if (!value(v) || !number(v, o.seed)) return error = "--seed takes a number", std::nullopt;
    } else if (a == "--after") {
      if (!value(v)) return std::nullopt;
      const std::string s(v);
      char* end = nullptr;
      o.after = std::strtod(s.c_str(), &end);
      // Written as a negated range so that "nan" is refused too: a plain test for below 0 or above
      // 36000 would let it through.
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
      // The parsed parts are dropped. The login automation receives the whole text and parses it
      // again when it fills in the dialog.
      if (o.login != "guest" && !parseEmailLogin(o.login))
        return error = "--login takes guest or email:ADDRESS:PASSWORD", std::nullopt;
    } else if (a == "--menu") {
      if (!value(v)) return std::nullopt;
      o.menuWindow = v;
      // The accepted names come from the window table in menu_window.cpp, and so does the list in
      // the message.
      if (!isMenuWindow(o.menuWindow))
        return error = std::string("--menu takes ") + menuWindowNames(), std::nullopt;
    } else if (a == "--open") {
      if (!value(v)) return std::nullopt;
      o.open = v;
      if (!isKnownWindow(o.open))
        return error = "--open takes wheel, shop, emoji-shop, interstitial, video or chat",
               std::nullopt;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      o.window = v;
      // Unlike --menu and --open, the names are compared right here, so a new one has to be added
      // to both this test and its message.
      if (o.window != "friends" && o.window != "code" && o.window != "invitation" &&
          o.window != "friend-request" && o.window != "connection-lost" && o.window != "match-lost")
        return error =
                   "--window takes friends, code, invitation, friend-request, "
                   "connection-lost or match-lost",
               std::nullopt;
    } else if (a == "--table") {
      if (!value(v)) return std::nullopt;
      o.table = v;
      if (!parseTableChoice(o.table))
        return error = "--table takes MODE:TYPE:STAKE, e.g. Classic:TwoPlayer:500", std::nullopt;
    } else if (a == "--vs-computer") {
      o.vsComputer = true;
    } else if (a == "--speed") {
      if (!value(v)) return std::nullopt;
      const std::string s(v);
      char* end = nullptr;
      o.speed = std::strtod(s.c_str(), &end);
      // An empty text is read as 0 and falls below the lower limit of 1; "nan" fails the negated
      // range as it does for --after.
      if (end != s.c_str() + s.size() || !(o.speed >= 1 && o.speed <= 100))
        return error = "--speed takes 1 to 100", std::nullopt;
    } else if (a == "--data") {
      if (!value(v)) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      // "540x960" splits at position 3 into 540 and 960. Only a lower-case x separates, and a
      // second one, as in "540x960x2", stays in the height and makes number() refuse it. The
      // smallest size is 90 by 160, and neither side may exceed 8192.
      const auto x = v.find('x');
      if (x == std::string_view::npos || !number(v.substr(0, x), o.width) ||
          !number(v.substr(x + 1), o.height) || o.width < 90 || o.height < 160 || o.width > 8192 ||
          o.height > 8192)
        return error = "--size takes WIDTHxHEIGHT, e.g. 540x960", std::nullopt;
    } else if (a == "--help" || a == "-h") {
      // Clearing the text marks this as a request for help and not a failure.
      error = "";
      return std::nullopt;
    } else {
      error = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  // A start time of 0 or more stands for the option having been given, so "0:2" counts as well.
  if (o.backgroundAt >= 0 && !o.headless)
    return error = "--background needs --headless", std::nullopt;
  if (!o.screenshot.empty() && !o.headless)
    return error = "--screenshot needs --headless", std::nullopt;
  if (!o.login.empty() && !o.headless) return error = "--login needs --headless", std::nullopt;
  if (!o.window.empty() && !o.headless) return error = "--window needs --headless", std::nullopt;
  // --login has already been tied to --headless above, so a table implies a headless run too.
  if (!o.table.empty() && o.login.empty()) return error = "--table needs --login", std::nullopt;
  // The table text was checked in the loop, so ":Private:" with both colons can only match its
  // type field. A private room waits for players with its code and cannot be the table against the
  // computer.
  if (o.vsComputer && (o.table.empty() || o.table.find(":Private:") != std::string::npos))
    return error = "--vs-computer needs a --table of two or four players", std::nullopt;
  if (!o.menuWindow.empty() && !o.headless) return error = "--menu needs --headless", std::nullopt;
  // The environment is asked only when --server was absent, and an empty variable counts as unset.
  // An address found there sets serverGiven, just as the option does.
  if (!o.serverGiven)
    if (const char* env = std::getenv("ZANDORIX_SERVER"); env && *env)
      o.serverUrl = env, o.serverGiven = true;
  // The default does not touch serverGiven, so later code can still tell a chosen server from this
  // fallback.
  if (o.serverUrl.empty()) o.serverUrl = "ws://127.0.0.1:7350";
  return o;
}

}  // namespace zx::app
