#pragma once
// One phone with the client's screens on virtual time. Services: the in-memory backend and
// scripted realtime clients (OnlineTest), optionally a social network and a protected store.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/headless/headless.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "tests/online/fakes.h"
#include "tests/support/fake_backend.h"

namespace zx::testing {

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() : device(runtime.add({.name = "phone", .dataDir = "", .seed = 11})) {
    device.provide<Backend>(backend);
    device.provide<RoomClient>(room);
    device.provide<ChatClient>(chat);
  }

  // The first screen as the client opens it.
  void open(const std::string& screen = "LoginSplash") {
    {
      DeviceScope scope(device);
      scenes::registerAllScreens(device);
      scenes::ensureOnlineControllers(device);
      device.screens().load(screen);
    }
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime.step();
  }
  // Frames until the backend has nothing left to answer and the login waits for the room.
  void settle() { frames(8); }
  void readyRoom() {
    DeviceScope scope(device);
    room->reachMaster();
    room->reachLobby();
  }

  online::OnlineManager* online() { return online::OnlineManager::Instance(device); }
  online::LoginScreenRefs& refs() { return online::LoginScreenRefs::of(device); }
  GameManager& gm() {
    DeviceScope scope(device);
    return GameManager::Instance();
  }
  bool connectionLostShown() {
    auto* c = online::ConnectionLostController::Instance(device);
    return c && c->canvas && c->canvas->activeSelf();
  }
  bool shown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }
  bool shownText(const Ref<Text>& t, const std::string& text) {
    return t && t->object().activeInHierarchy() && t->text == text;
  }
  void press(const Ref<Button>& b) {
    DeviceScope scope(device);
    ASSERT_TRUE(b && b->press());
  }
  // A button by its path from the screen's root.
  void press(std::string_view path) {
    DeviceScope scope(device);
    SceneObject* o = device.scene().find(path);
    ASSERT_TRUE(o) << path;
    ASSERT_TRUE(o->get<Button>() && o->get<Button>()->press()) << path;
  }
  void type(const Ref<TextInput>& field, const std::string& text) {
    ASSERT_TRUE(field);
    field->type(text);
  }
  std::string pref(const char* key) { return device.prefs().getString(key); }

  headless::Runtime runtime{1.f / 30};
  EngineDevice& device;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<ScriptedRoom> room = std::make_shared<ScriptedRoom>();
  std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>();
};

}  // namespace zx::testing
