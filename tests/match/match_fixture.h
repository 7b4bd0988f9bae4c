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
#include "tests/match/fake_room.h"
#include "tests/support/fake_backend.h"

namespace zx::testing {

class MatchDevice {
 public:
  headless::Runtime runtime;
  EngineDevice& device;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();

  std::string me;
  std::shared_ptr<FakeRoom> room;

  explicit MatchDevice(uint64_t seed = 1, std::string id = "me")
      : device(runtime.add(DeviceConfig{"phone", "", seed})), me(id) {
    device.provide<Backend>(backend);
    backend->addPlayer(me, {{"Coins", "10000"},
                            {"GamesPlayed", "3"},
                            {"TotalEarnings", "0"},
                            {"TwoPlayerWins", "0"},
                            {"FourPlayerWins", "0"}});
    backend->loginAs(me);
    DeviceScope scope(device);
    scenes::registerAllScreens(device);
    UserData data;
    for (auto& [k, rec] : backend->store().find(me)->data) data[k] = rec;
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
  // A match with the given opponents (ids containing "_BOT" are bots); humans other than the
  // local player sit in a fake room with actor numbers 2, 3, ... in the order given. `first` is
  // the player index (in id order) who moves first. Returns once the first turn has begun.
  // With `table` the room's properties (a seed's hash "sh": the server deals the dice), and the
  // match is in a room even against bots alone.
  void start(std::vector<std::string> opponents, int first, MyGameMode mode, int stake = 500,
             const RoomProperties& table = {}) {
    auto& g = gm();
    int humans = 0;
    for (auto& id : opponents) humans += !PlayerObject::isBotId(id);
    g.offlineMode = humans == 0 && table.empty();
    if (!g.offlineMode) {
      room = std::make_shared<FakeRoom>();
      room->setRoomProperties(table);
      room->name = me;
      room->all.push_back({1, me});
      int actor = 2;
      for (auto& id : opponents)
        if (!PlayerObject::isBotId(id)) room->all.push_back({actor++, id});
      device.provide<RoomClient>(room);
      g.readyPlayersCount += humans;  // their ReadyToPlay, as the matchmaking controller counts it
    }
    for (size_t i = 0; i < 3; ++i) {
      g.opponentsIDs[i] = i < opponents.size() ? opponents[i] : "";
      g.opponentsNames[i] = g.opponentsIDs[i];
    }
    g.firstPlayerInGame = first;
    g.mode = mode;
    g.payoutCoins = stake;
    g.requiredPlayers = static_cast<int>(opponents.size()) + 1;
    g.type = opponents.size() == 1 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    {
      DeviceScope scope(device);
      device.screens().load("GameScene");
    }
    runtime.step();
    runtime.runUntil([&] { return gui().AllPlayersReady; }, 5);
  }
  int actorOf(const std::string& id) {
    for (auto& m : room->all)
      if (m.name == id) return m.actorNumber;
    return 99;
  }
  void deliver(uint8_t code, const EventContent& c, const std::string& from) {
    DeviceScope scope(device);
    room->deliver(code, c, actorOf(from));
  }
  int index(const std::string& id) { return gui().GetPlayerPosition(id); }
  rules::LudoBoard& board() { return ludo().board(); }
  // The local player throws `value`, through the same check and outbox as a tap on the die.
  bool throwLocal(int value) {
    DeviceScope scope(device);
    return ludo().throwLocal(value);
  }
  rules::MatchState& state() { return gui().matchState; }
  int sounds(std::string_view name) { return headless::audioOf(device).count(name); }
  GameGUIController& gui() { return *device.scene().find("GameGUI")->get<GameGUIController>(); }
  LudoGameController& ludo() {
    return *device.scene().find("GameSpecific")->get<LudoGameController>();
  }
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
