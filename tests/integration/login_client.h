#pragma once
// A headless game client on the real clock talking to a real zandorix-server over loopback: the
// client's own screens and services, frames paced like a phone's so time limits mean what they
// say while the server answers.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/headless/headless.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"
#include "platform/credentials.h"
#include "platform/social.h"
#include "services/services.h"

namespace zx::itest {

class LoginClient {
 public:
  // `network.socialAppId` set: the real social client against the server's development provider.
  LoginClient(std::uint16_t port, std::string dataDir,
              std::shared_ptr<CredentialStore> credentials = nullptr,
              std::shared_ptr<SocialClient> social = nullptr, services::NetworkOptions network = {})
      : device_(runtime_.add({.name = "client", .dataDir = dataDir, .seed = seed()})) {
    if (network.dataDir.empty()) network.dataDir = dataDir;
    services::provideNetworkServices(device_, "ws://127.0.0.1:" + std::to_string(port), network);
    if (credentials) device_.provide<CredentialStore>(credentials);
    if (social) device_.provide<SocialClient>(social);
    DeviceScope scope(device_);
    scenes::registerAllScreens(device_);
    scenes::ensureOnlineControllers(device_);
    device_.screens().load("LoginSplash");
  }

  // Frames on the real clock until `done` or `seconds` pass (waiting for the server's I/O).
  bool runUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      runtime_.step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return done();
  }
  void run(double seconds) {
    runUntil([] { return false; }, seconds);
  }
  bool onMenu() {
    return device_.screens().current() == "MenuScene" && gm().myPlayerData.hasData();
  }
  bool connectionLost() {
    auto* c = online::ConnectionLostController::Instance(device_);
    return c && c->canvas && c->canvas->activeSelf();
  }
  void press(const Ref<Button>& button) {
    DeviceScope scope(device_);
    if (button) button->press();
  }
  void press(std::string_view path) {
    DeviceScope scope(device_);
    if (SceneObject* o = device_.scene().find(path))
      if (auto* b = o->get<Button>()) b->press();
  }

  online::LoginScreenRefs& refs() { return online::LoginScreenRefs::of(device_); }
  online::OnlineManager* online() { return online::OnlineManager::Instance(device_); }
  GameManager& gm() {
    DeviceScope scope(device_);
    return GameManager::Instance();
  }
  EngineDevice& device() { return device_; }

 private:
  static uint64_t seed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  headless::Runtime runtime_{1.f / 60};
  EngineDevice& device_;
};

}  // namespace zx::itest
