#pragma once
// One device showing the match screen on virtual time, with an in-memory backend, and a few
// readers of what the screen shows.
#include <gtest/gtest.h>

#include <memory>

#include "engine/headless/headless.h"
#include "game/match/game_dice_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/ludo_game_controller.h"
#include "game/match/ludo_pawn_controller.h"
#include "game/match/player_avatar_controller.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "tests/support/fake_backend.h"

namespace zx::testing {

class MatchDevice {
 public:
  headless::Runtime runtime;
  EngineDevice& device;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();

  explicit MatchDevice(uint64_t seed = 1) : device(runtime.add(DeviceConfig{"phone", "", seed})) {
    device.provide<Backend>(backend);
    backend->addPlayer("me", {{"Coins", "10000"}, {"GamesPlayed", "3"}, {"TotalEarnings", "0"},
                              {"TwoPlayerWins", "0"}, {"FourPlayerWins", "0"}});
    backend->loginAs("me");
    DeviceScope scope(device);
    scenes::registerAllScreens(device);
    UserData data;
    for (auto& [k, rec] : backend->store().find("me")->data) data[k] = rec;
    gm().myPlayerData.data = data;
    gm().nameMy = "Me";
  }
  GameManager& gm() {
    DeviceScope scope(device);
    return GameManager::Instance();
  }
  // An offline match against `bots` bots.
  void startOffline(int bots, MyGameMode mode, int stake = 500) {
    gm().offlineMode = true;
    gm().mode = mode;
    gm().payoutCoins = stake;
    gm().requiredPlayers = bots + 1;
    {
      DeviceScope scope(device);
      device.screens().load("GameScene");
    }
    runtime.step();
    runtime.step();
  }
  GameGUIController& gui() { return *device.scene().find("GameGUI")->get<GameGUIController>(); }
  LudoGameController& ludo() { return *device.scene().find("GameSpecific")->get<LudoGameController>(); }
  GameDiceController& myDice() { return *ludo().dice[0]; }
  bool canThrow() { return myDice().button && myDice().button->canBePressed(); }
  std::vector<LudoPawnController*> highlighted() {
    std::vector<LudoPawnController*> out;
    for (auto* p : ludo().Pawns[0])
      if (p->button && p->button->canBePressed()) out.push_back(p);
    return out;
  }
  // Plays the local seat: throws when it may and takes the first highlighted pawn.
  void autoPlay() {
    runtime.addStepHook([this](double) {
      if (!device.scene().find("GameGUI")) return;
      DeviceScope scope(device);
      if (canThrow()) myDice().button->press();
      auto h = highlighted();
      if (!h.empty()) h.front()->button->press();
    });
  }
};

}  // namespace zx::testing
