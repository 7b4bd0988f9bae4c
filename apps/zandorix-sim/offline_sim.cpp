// zandorix-sim --offline: whole pass-and-play games played through the board's buttons on one
// headless device: press the die, then a random highlighted pawn, until the game-over dialog;
// then play again. Prints one JSON line.
//
//   zandorix-sim --offline --players 2|3|4 --games N --seed S
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "game/offline/game_script.h"
#include "game/scenes/screens.h"

namespace {

using zx::offline::GameScript;

struct Options {
  int players = 4;
  long games = 1;
  uint64_t seed = 1;
};

// A frame longer than any movement or wait of the board: a turn takes two or three frames.
constexpr float kFrameSeconds = 1.25f;
// A game that has not ended after this many rolls is counted as not completed.
constexpr long kMaxRollsPerGame = 20000;

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--offline") continue;
    if (!hasValue) return std::nullopt;
    char* end = nullptr;
    const char* value = argv[++i];
    if (arg == "--players")
      o.players = static_cast<int>(std::strtol(value, &end, 10));
    else if (arg == "--games")
      o.games = std::strtol(value, &end, 10);
    else if (arg == "--seed")
      o.seed = std::strtoull(value, &end, 10);
    else
      return std::nullopt;
    if (!end || *end != '\0') return std::nullopt;
  }
  if (o.players < 2 || o.players > 4 || o.games < 0) return std::nullopt;
  return o;
}

bool press(zx::EngineDevice& device, zx::Button* button) {
  zx::DeviceScope scope(device);
  return button && button->press();
}

zx::Button* buttonAt(zx::EngineDevice& device, std::string_view path) {
  zx::SceneObject* object = device.scene().find(path);
  return object ? object->get<zx::Button>() : nullptr;
}

struct Totals {
  long games = 0, completed = 0, turns = 0, captures = 0;
};

class OfflineTable {
 public:
  explicit OfflineTable(const Options& o)
      : runtime_(kFrameSeconds), pick_(o.seed * 0x9e3779b97f4a7c15ull + 1) {
    zx::DeviceConfig config;
    config.name = "offline-sim";
    config.seed = o.seed;
    device_ = &runtime_.add(config);
    {
      zx::DeviceScope scope(*device_);
      zx::scenes::registerAllScreens(*device_);
    }
    device_->screens().load("Offline_Menu");
    runtime_.step();
    const char* buttons[] = {"", "", "TwoPlayerButton", "ThreePlayerButton", "FourPlayerButton"};
    press(*device_, buttonAt(*device_, buttons[o.players]));
  }

  // Plays one game from the board's opening to its game-over dialog; false if it never ends.
  bool playGame(Totals& totals) {
    waitForBoard();
    if (!game_) return false;
    for (long rolls = 0; rolls < kMaxRollsPerGame;) {
      if (game_->gameCompletedScreen->activeSelf()) return true;
      if (game_->playerTurn != zx::offline::Turn::None && game_->DiceRollButton->canBePressed()) {
        press(*device_, game_->DiceRollButton);
        ++rolls;
        ++totals.turns;
        continue;
      }
      offered_.clear();
      for (auto* b : game_->playerButtons)
        if (b->canBePressed()) offered_.push_back(b);
      if (!offered_.empty()) {
        press(*device_, offered_[pick_() % offered_.size()]);
        continue;
      }
      runtime_.step();
    }
    return false;
  }

  long takeCaptures() {
    auto& audio = zx::headless::audioOf(*device_);
    const long n = audio.count("capture");
    audio.played.clear();
    return n;
  }

  void playAgain() {
    press(*device_, buttonAt(*device_, "LudoCanvas/GameCompletedScreen/Panel/YesButton"));
    game_ = nullptr;
  }

 private:
  // The board loads at the end of one frame and sets itself up in the next.
  void waitForBoard() {
    for (int i = 0; i < 4 && !game_; ++i) {
      runtime_.step();
      if (device_->screens().current() != "Ludo") continue;
      if (auto* controller = device_->scene().find("GameController"))
        game_ = controller->get<GameScript>();
    }
    runtime_.step();
  }

  zx::headless::Runtime runtime_;
  zx::EngineDevice* device_ = nullptr;
  GameScript* game_ = nullptr;
  std::mt19937_64 pick_;
  std::vector<zx::Button*> offered_;
};

}  // namespace

int runOfflineSim(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: zandorix-sim --offline --players 2|3|4 --games N --seed S\n");
    return 2;
  }
  // The board's diagnostic lines would drown the one result line.
  spdlog::set_level(spdlog::level::warn);
  const auto started = std::chrono::steady_clock::now();
  Totals totals;
  OfflineTable table(*options);
  for (long g = 0; g < options->games; ++g) {
    ++totals.games;
    const bool ended = table.playGame(totals);
    totals.completed += ended;
    totals.captures += table.takeCaptures();
    if (!ended) break;
    table.playAgain();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("{\"games\":%ld,\"completed\":%ld,\"turns\":%ld,\"captures\":%ld,\"wall_s\":%.3f}\n",
              totals.games, totals.completed, totals.turns, totals.captures, wall);
  return totals.completed == totals.games ? 0 : 1;
}
