#pragma once
// Phones that log in as guests through the client's own screens and look for a table through
// the menu's table start, on the in-memory network (virtual time) or against a running
// zandorix-server (virtual time tied to the wall clock). Each phone's arrivals are stamped on
// the shared clock so tests can check the waits.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "game/menu/facebook_manager.h"
#include "game/online/control_avatars.h"
#include "game/online/match_finding.h"
#include "game/online/online_manager.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "platform/room.h"
#include "real_time_pace.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"
#include "services/recording_share.h"
#include "services/services.h"

namespace zx::testing {

struct TablePhone {
  EngineDevice* device = nullptr;
  std::shared_ptr<services::RecordingShare> share = std::make_shared<services::RecordingShare>();
  double joinedAt = -1;                        // first in a room
  double startedAt = -1;                       // matchmaking loaded the match screen
  std::array<double, 3> botAt{-1, -1, -1};     // a bot took slot i
  std::array<double, 3> seatedAt{-1, -1, -1};  // slot i last got an identifier

  RoomClient& room() const { return *device->service<RoomClient>(); }
  GameManager& gm() const {
    DeviceScope scope(*device);
    return GameManager::Instance();
  }
  online::OnlineManager& online() const { return *online::OnlineManager::Instance(*device); }
  online::ControlAvatars* screen() const { return online::ControlAvatars::Instance(*device); }
  std::string playerId;
  std::string id() const { return playerId; }
};

class TableFixture {
  std::string serverUrl_;
  double timeScale_;

 public:
  // Empty `serverUrl`: the in-memory network, whose server referees the tables unless told not.
  explicit TableFixture(std::string serverUrl = {}, double timeScale = 40, bool refereed = true)
      : serverUrl_(std::move(serverUrl)), timeScale_(timeScale) {
    if (serverUrl_.empty()) {
      services::LocalNetworkConfig config;
      config.settings.realtime.refereeMatches = refereed;
      config.minLatencyMs = 20;
      config.maxLatencyMs = 80;
      config.seed = 5;
      net_ = std::make_unique<services::LocalNetwork>(config);
      runtime.addStepHook(net_->stepHook());
    } else {
      runtime.addStepHook([this](double now) { pace_(now); });
    }
    runtime.addStepHook([this](double now) { stamp(now); });
  }

  // A logged-in phone on the menu.
  TablePhone& addPhone() {
    auto phone = std::make_unique<TablePhone>();
    const int n = static_cast<int>(phones_.size());
    phone->device = &runtime.add({.name = "phone" + std::to_string(n),
                                  .dataDir = "",
                                  .seed = 100 + static_cast<uint64_t>(n)});
    EngineDevice& d = *phone->device;
    if (net_)
      services::provideLocalServices(d, *net_);
    else
      EXPECT_TRUE(services::provideNetworkServices(d, serverUrl_));
    d.provide<Share>(phone->share);
    {
      DeviceScope scope(d);
      scenes::registerAllScreens(d);
      // The client's built-in avatars, as its start-up makes them.
      auto& holder = d.scene().create(std::string(StaticGameVariablesController::ObjectName));
      holder.keepAcrossScreens();
      auto& vars = holder.add<StaticGameVariablesController>();
      for (int i = 0; i < art::kAvatarCount; ++i)
        vars.avatars.push_back(art::picture(art::avatarName(i)));
      d.screens().load("LoginSplash");
    }
    runtime.step();
    runtime.step();
    bool done = false, ok = false;
    {
      DeviceScope scope(d);
      online::OnlineManager::Instance(d)->Login([&](bool success) { done = true, ok = success; });
    }
    // Log-in on the real clock: its time limit is real seconds.
    if (!net_) pace_.setScale(1, runtime.now());
    EXPECT_TRUE(runUntil([&] { return done; }, 30)) << "phone" << n << " did not log in";
    EXPECT_TRUE(ok) << "phone" << n << " login failed";
    runFor(0.2);
    if (!net_) pace_.setScale(timeScale_, runtime.now());
    phone->playerId = phone->online().backendPlayerId;
    phones_.push_back(std::move(phone));
    return *phones_.back();
  }

  // A device that is not the game: it logs in by a custom id, writes `profile` (possibly
  // nothing) and connects to the rooms, where the test then drives it by hand.
  TablePhone& addRawPhone(const std::map<std::string, std::string>& profile) {
    auto phone = std::make_unique<TablePhone>();
    const int n = static_cast<int>(phones_.size());
    phone->device = &runtime.add({.name = "raw" + std::to_string(n), .dataDir = "", .seed = 7});
    EngineDevice& d = *phone->device;
    if (net_)
      services::provideLocalServices(d, *net_);
    else
      EXPECT_TRUE(services::provideNetworkServices(d, serverUrl_));
    TablePhone& p = *phone;
    {
      DeviceScope scope(d);
      Backend* backend = d.service<Backend>();
      backend->loginWithCustomId(
          "raw-" + std::to_string(n), true,
          [&p, backend, profile](const LoginResult& login) {
            p.playerId = login.playerId;
            if (!profile.empty())
              backend->updateUserData(
                  profile, UserDataPermission::Public, [] {}, [](const BackendError&) {});
            backend->getRealtimeToken(
                "zandorix",
                [&p](const std::string& token) {
                  p.room().connect(
                      "zandorix", "1.4",
                      AuthValues{p.playerId, {{"username", p.playerId}, {"Token", token}}});
                  p.room().setMemberName(p.playerId);
                },
                [](const BackendError&) {});
          },
          [](const BackendError&) {});
    }
    if (!net_) pace_.setScale(1, runtime.now());
    EXPECT_TRUE(runUntil([&] { return p.room().isConnectedAndReady(); }, 30));
    runFor(0.2);
    if (!net_) pace_.setScale(timeScale_, runtime.now());
    phones_.push_back(std::move(phone));
    return *phones_.back();
  }

  // The table button: the choice, then the search through the social controller.
  void chooseTable(TablePhone& p, MyGameMode mode, MyGameType type, int stake) {
    DeviceScope scope(*p.device);
    auto& gm = GameManager::Instance();
    gm.mode = mode;
    gm.type = type;
    gm.payoutCoins = stake;
    gm.requiredPlayers = type == MyGameType::TwoPlayer ? 2 : 4;
    menu::FacebookManager::Instance(*p.device)->startRandomGame();
  }
  void createPrivate(TablePhone& p, int stake) {
    DeviceScope scope(*p.device);
    auto& gm = GameManager::Instance();
    gm.type = MyGameType::Private;
    gm.JoinedByID = false;
    gm.payoutCoins = stake;
    online::ensureMatchFinding(*p.device).MatchPlayer();
    p.online().CreatePrivateRoom();
  }
  void joinByCode(TablePhone& p, const std::string& code) {
    DeviceScope scope(*p.device);
    GameManager::Instance().type = MyGameType::Private;
    GameManager::Instance().JoinedByID = true;
    online::ensureMatchFinding(*p.device).MatchPlayer();
    p.online().JoinByRoomID(code);
  }
  // Runs `fn` inside the phone's scope.
  void on(TablePhone& p, const std::function<void()>& fn) {
    DeviceScope scope(*p.device);
    fn();
  }

  bool runUntil(const std::function<bool()>& done, double seconds) {
    return runtime.runUntil(
        [&] {
          stamp(runtime.now());
          return done();
        },
        seconds);
  }
  void runFor(double seconds) { runtime.advance(seconds); }
  double now() { return runtime.now(); }
  // The phone's network drops (in-memory network only).
  void cut(TablePhone& p) {
    if (net_) net_->cut(p.device->name());
  }

 private:
  std::unique_ptr<services::LocalNetwork> net_;  // outlives the phones' devices

 public:
  headless::Runtime runtime{1.f / 30};

 private:
  void stamp(double now) {
    for (auto& p : phones_) {
      DeviceScope scope(*p->device);
      if (!online::OnlineManager::Instance(*p->device)) continue;
      auto& gm = GameManager::Instance();
      RoomClient* r = p->device->service<RoomClient>();
      if (p->joinedAt < 0 && r && r->inRoom()) p->joinedAt = now;
      if (p->startedAt < 0 && gm.gameSceneStarted) p->startedAt = now;
      for (int i = 0; i < 3; ++i) {
        const std::string& id = gm.opponentsIDs[i];
        if (p->botAt[i] < 0 && id.find("_BOT") != std::string::npos) p->botAt[i] = now;
        if (!id.empty() && seen_[p.get()][i] != id) p->seatedAt[i] = now;
        seen_[p.get()][i] = id;
      }
    }
  }

  sim::RealTimePace pace_;
  std::vector<std::unique_ptr<TablePhone>> phones_;
  std::map<const TablePhone*, std::array<std::string, 3>> seen_;
};

}  // namespace zx::testing
