#pragma once
// Two or three headless phones logged in as guests against the real server, stepped together,
// and the ways they meet: a two-seat match room, the friends window, the dialogs.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/friends/chat_service_listener.h"
#include "game/friends/friend_request_dialog.h"
#include "game/match/game_gui_controller.h"
#include "game/online/match_finding.h"
#include "game/session/game_manager.h"
#include "tests/integration/login_client.h"

namespace zx::itest {

class Phones {
 public:
  Phones() = default;
  explicit Phones(std::uint16_t port, const std::string& dir, int count) { add(port, dir, count); }
  void add(std::uint16_t port, const std::string& dir, int count) {
    for (int i = 0; i < count; ++i)
      phones.push_back(std::make_unique<LoginClient>(port, dir + "/phone" + std::to_string(i)));
  }

  // Frames of every phone on the real clock until `done` or `seconds` pass.
  bool runUntil(const std::function<bool()>& done, double seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      for (auto& p : phones) p->runUntil([] { return true; });
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  void run(double seconds) {
    runUntil([] { return false; }, seconds);
  }

  // Every phone presses the guest button and reaches the menu.
  bool logInAll() {
    run(0.2);
    for (auto& p : phones) p->press(p->refs().guestLoginButton);
    return runUntil([&] {
      for (auto& p : phones)
        if (!p->onMenu()) return false;
      return true;
    });
  }

  LoginClient& operator[](size_t i) { return *phones[i]; }
  std::string id(size_t i) { return phones[i]->online()->backendPlayerId; }

  // Phones 0 and 1 find each other at a two-seat table of 500 and reach the match screen.
  bool meetInMatch() {
    auto search = [&](size_t i) {
      DeviceScope scope(phones[i]->device());
      auto& gm = GameManager::Instance();
      gm.type = MyGameType::TwoPlayer;
      gm.mode = MyGameMode::Classic;
      gm.payoutCoins = 500;
      gm.requiredPlayers = 2;
      online::ensureMatchFinding(phones[i]->device()).MatchPlayer();
      phones[i]->online()->JoinRoomAndStartGame();
    };
    search(0);
    if (!runUntil([&] { return room(0).inRoom(); })) return false;
    search(1);
    return runUntil([&] {
      return gui(0) && gui(1) && gui(0)->playerObjects.size() == 2 &&
             gui(1)->playerObjects.size() == 2;
    });
  }

  RoomClient& room(size_t i) { return *phones[i]->device().service<RoomClient>(); }
  GameGUIController* gui(size_t i) {
    auto& d = phones[i]->device();
    if (d.screens().current() != "GameScene") return nullptr;
    SceneObject* o = d.scene().find("GameCanvas/GameGUI");
    return o ? o->get<GameGUIController>() : nullptr;
  }
  // "a/b/c": the first object named a anywhere, then its children b and c.
  SceneObject* find(size_t i, std::string_view path) {
    const size_t slash = path.find('/');
    SceneObject* first = phones[i]->device().scene().find(path.substr(0, slash));
    if (!first || slash == std::string_view::npos) return first;
    return first->findChild(path.substr(slash + 1));
  }
  void press(size_t i, std::string_view path) {
    DeviceScope scope(phones[i]->device());
    SceneObject* o = find(i, path);
    Button* b = o ? o->get<Button>() : nullptr;
    ASSERT_TRUE(b && b->press()) << path;
  }
  bool shown(size_t i, std::string_view path) {
    SceneObject* o = find(i, path);
    return o && o->activeInHierarchy();
  }
  std::string textOf(size_t i, std::string_view path) {
    SceneObject* o = find(i, path);
    Text* t = o ? o->get<Text>() : nullptr;
    return t ? t->text : std::string();
  }
  // The status phone i's chat service last reported for `friendId`, "" when none.
  std::string statusSeen(size_t i, const std::string& friendId) {
    for (const auto& r : phones[i]->gm().friendsStatuses)
      if (r.size() == 2 && r[0] == friendId) return r[1];
    return {};
  }

  std::vector<std::unique_ptr<LoginClient>> phones;
};

}  // namespace zx::itest
