#pragma once
// The client's command line.
//   zandorix [--screen NAME] [--bots N] [--players N] [--server URL] [--seed N] [--size WxH]
//   [--software]
//            [--data DIR] [--animation-speed PERCENT] [--headless [--after S] [--screenshot FILE]
//            [--login HOW [--table MODE:TYPE:STAKE [--speed X]]] [--window NAME] [--menu WINDOW]]
//            [--open WINDOW]

#include <optional>
#include <string>

#include "game/config/enums.h"

namespace zx::app {

struct Options {
  std::string screen = "LoginSplash";
  int bots = 3;           // GameScene: opponents played by this device (1 or 3)
  int players = 4;        // Ludo opened directly: people at the pass-and-play board (2 to 4)
  std::string serverUrl;  // empty: ZANDORIX_SERVER, else ws://127.0.0.1:7350 (window only)
  bool serverGiven = false;
  uint64_t seed = 0;          // 0: from the clock
  int width = 0, height = 0;  // window size; 0: fit the display
  bool software = false;      // force SDL's software renderer
  std::string dataDir;        // preferences; empty: the user's data folder (window only)
  int animationSpeed =
      -1;  // stored as the animation setting (0 off .. 400); -1: keep the stored one
  bool headless = false;
  double after = 0;  // headless: virtual seconds to play before the screenshot
  // headless --background AT:SECONDS: the app goes to the background AT virtual seconds after the
  // start and returns SECONDS later (as a phone's home button would); AT < 0: never.
  double backgroundAt = -1, backgroundFor = 0;
  std::string screenshot;  // headless: where to save the PNG
  // headless: "guest" or "email:ADDRESS:PASSWORD"; empty: no login is pressed.
  std::string login;
  // headless: a menu screen or window opened once the menu is up, reported as JSON. Empty: none.
  std::string menuWindow;
  // A window opened on the first screen (the menu with --login): wheel, shop, emoji-shop,
  // interstitial, video, chat. Empty: none.
  std::string open;
  // headless: a friends or connection window to open (after the login, if any) and report on.
  std::string window;
  // headless, with --login: the table to pick on the menu, e.g. "Classic:TwoPlayer:500".
  std::string table;
  // headless, with --table: the table is played against the computer (VS COMPUTER).
  bool vsComputer = false;
  // headless with a server: virtual seconds per real second once logged in.
  double speed = 1;
};

// The parts of --table MODE:TYPE:STAKE.
struct TableChoice {
  MyGameMode mode = MyGameMode::Classic;
  MyGameType type = MyGameType::TwoPlayer;
  int stake = 0;
  bool vsComputer = false;  // VS COMPUTER at that table: the player and bots
};
std::optional<TableChoice> parseTableChoice(const std::string& table);

// The parts of --login email:ADDRESS:PASSWORD; the password may contain ':'.
struct EmailLogin {
  std::string address, password;
};
std::optional<EmailLogin> parseEmailLogin(const std::string& login);

// Options, or nothing with `error` set (the message to print with the usage).
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

}  // namespace zx::app
