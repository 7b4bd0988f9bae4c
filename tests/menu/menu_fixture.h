/*
 * Gives a menu test a headless device whose backend, room, chat and notification services are
 * fakes that record or script what happens. The constructor installs those services before the
 * screens are registered, enters the device's scope, and creates the session objects the menu
 * looks up. A test usually sets backend values or prefs first, then calls openMenu(), which copies
 * the profile into GameManager and loads the screen. After that it presses objects by name, steps
 * frames and checks scene, prefs and fakes.
 */
#pragma once
// One phone with the client's screens on the menu, logged in as "me" on the in-memory backend,
// with scripted realtime clients and the built-in avatars. The test body runs in the device's
// scope; frames() delivers the backend's answers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/headless/headless.h"
#include "game/match/offline_match.h"
#include "game/menu/init_menu_script.h"
#include "game/online/online_manager.h"
#include "game/scenes/art/art.h"
#include "game/scenes/art/art_sets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "platform/notifications.h"
#include "tests/online/fakes.h"
#include "tests/support/fake_backend.h"

namespace zx::testing {

class RecordingNotifications : public Notifications {
 public:
  std::vector<int> cancelled;
  std::vector<std::pair<int, double>> scheduled;  // id, delay in seconds
  int cancelledAll = 0;
  // Title and text are dropped; tests compare the id and the delay alone.
  void schedule(int id, const std::string&, const std::string&, double delay) override {
    scheduled.push_back({id, delay});
  }
  void cancel(int id) override { cancelled.push_back(id); }
  void cancelAll() override { ++cancelledAll; }
};

// Remembers the names of the rooms it was asked to create.
class RecordingRoom : public ScriptedRoom {
 public:
  std::vector<std::string> created;
  void createRoom(const std::string& name, const RoomOptions&) override { created.push_back(name); }
};

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : device(runtime.add({.name = "phone", .dataDir = "", .seed = 5})) {
    device.provide<Backend>(backend);
    device.provide<RoomClient>(room);
    device.provide<ChatClient>(chat);
    device.provide<Notifications>(notifications);
    backend->addPlayer("me", {{"Coins", "5000"},
                              {"PlayerName", "Guest0001"},
                              {"AvatarIndex", "2"},
                              {"GamesPlayed", "3"},
                              {"TwoPlayerWins", "1"},
                              {"FourPlayerWins", "0"},
                              {"TotalEarnings", "900"}});
    backend->loginAs("me");
    scope = std::make_unique<DeviceScope>(device);
    scenes::registerAllScreens(device);
    scenes::ensureOnlineControllers(device);
    // The holder is created before a menu screen is loaded and is kept across screens, so the
    // avatar list is still there after openMenu().
    auto& holder = device.scene().create(std::string(StaticGameVariablesController::ObjectName));
    holder.keepAcrossScreens();
    auto& vars = holder.add<StaticGameVariablesController>();
    // Pushed in index order, so a position in the list equals the avatar's number: the stored "2"
    // shows avatar_2.
    for (int i = 0; i < art::kAvatarCount; ++i)
      vars.avatars.push_back(art::picture(art::avatarName(i)));
    online::OnlineManager::Instance(device)->backendPlayerId = "me";
  }

  // The menu as the login opens it: with the profile loaded.
  void openMenu() {
    loadProfile();
    device.screens().load("MenuScene");
    frames(3);
  }
  // Takes the backend's values as they are at this moment. A test that needs other values sets
  // them before openMenu(), or calls it again.
  void loadProfile() {
    UserData data = backend->userData("me");
    GameManager::Instance().myPlayerData = MyPlayerData(data, true);
  }
  // One step is 1/30 s, so frames(7) lets about 0.23 s pass.
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime.step();
  }
  menu::InitMenuScript& menu() {
    auto* m = menu::InitMenuScript::Instance(device);
    EXPECT_NE(m, nullptr);
    return *m;
  }
  SceneObject* find(std::string_view path) { return device.scene().find(path); }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with its
  // next line.
  void press(std::string_view name) {
    SceneObject* o = find(name);
    ASSERT_TRUE(o) << name;
    Button* b = o->get<Button>();
    ASSERT_TRUE(b) << name;
    ASSERT_TRUE(b->press()) << name << " cannot be pressed";
  }
  bool shown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }
  bool shown(std::string_view name) {
    SceneObject* o = find(name);
    return o && o->activeInHierarchy();
  }
  std::string text(std::string_view name) {
    SceneObject* o = find(name);
    Text* t = o ? o->get<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  GameManager& gm() { return GameManager::Instance(); }
  int coins() { return gm().myPlayerData.GetCoins(); }

  headless::Runtime runtime{1.f / 30};
  EngineDevice& device;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<RecordingRoom> room = std::make_shared<RecordingRoom>();
  std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>();
  std::shared_ptr<RecordingNotifications> notifications =
      std::make_shared<RecordingNotifications>();
  // Declared last and so destroyed first: the scope ends while the device and the runtime still
  // exist.
  std::unique_ptr<DeviceScope> scope;
};

}  // namespace zx::testing
