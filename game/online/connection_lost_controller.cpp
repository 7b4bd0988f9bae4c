/*
 * Shows the connection-lost dialog when a reachability check fails, and handles the player's
 * answer. Retry either starts a login or arms a countdown with `wait` and `waiting`, which
 * onUpdate runs down before showing the dialog again. The match-lost notice is separate and keeps
 * its continuation until it is closed.
 */
#include "game/online/connection_lost_controller.h"

#include <spdlog/spdlog.h>

#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "platform/network.h"

namespace zx::online {

ConnectionLostController* ConnectionLostController::Instance(Device& device) {
  // GameManager::Instance() takes no device, so the scope selects the one asked for.
  DeviceScope scope(device);
  return controllerOf<ConnectionLostController>(GameManager::Instance().connectionLost);
}

void ConnectionLostController::onCreate() {
  GameManager::Instance().connectionLost = &object();
  auto* network = device().service<NetworkReachability>();
  if (!network) return;
  // The answer can come after this object is gone; the reference is tested before use.
  Ref<ConnectionLostController> self = this;
  network->check([self](bool reachable) {
    if (self && !reachable) {
      spdlog::warn("{}: the game server does not answer", self->device().name());
      self->showDialog();
    }
  });
}

void ConnectionLostController::showDialog() {
  spdlog::info("{}: connection-lost dialog shown", device().name());
  if (!canvas) return;
  // Without a parent the object is a root and is moved last among its siblings, to be drawn on
  // top.
  canvas->setActive(true);
  // The dialog was made with an earlier screen; it must cover the current one.
  if (!object().parent()) object().setAsLastSibling();
}

void ConnectionLostController::Retry() {
  if (canvas) canvas->setActive(false);
  auto* online = OnlineManager::Instance(device());
  if (online && online->retryLogin()) {
    wait = false;
    if (auto* window = GameManager::Instance().reconnectingWindow.get()) {
      window->setActive(true);
      if (!object().parent()) object().setAsLastSibling();
    }
    return;
  }
  // No login was started, so the countdown begins from zero.
  wait = true;
  waiting = 0;
}

void ConnectionLostController::showMatchLost(const std::string& text, std::function<void()> then) {
  // Stored before the canvas test, so that without a notice to show, `then` still runs at once.
  afterMatchLost_ = std::move(then);
  if (!matchLostCanvas) return closeMatchLost();
  if (matchLostText) matchLostText->text = text;
  matchLostCanvas->setActive(true);
  if (!object().parent()) object().setAsLastSibling();
}

void ConnectionLostController::closeMatchLost() {
  if (matchLostCanvas) matchLostCanvas->setActive(false);
  // Moved to a local first, so `then` may open another notice and store a new continuation.
  if (auto then = std::move(afterMatchLost_)) then();
}

void ConnectionLostController::OfflineMode() {
  if (canvas) canvas->setActive(false);
  // Stops a running countdown, which would otherwise bring the dialog up over the offline menu.
  wait = false;
  device().screens().load("Offline_Menu");
}

void ConnectionLostController::closeApp() { device().system().quit(); }

void ConnectionLostController::destroy() { object().destroy(); }

void ConnectionLostController::onUpdate(float dt) {
  if (!wait) return;
  waiting += dt;
  if (waiting < RetryPause) return;
  // Cleared before the dialog shows, so one retry brings it back once.
  wait = false;
  waiting = 0;
  showDialog();
}

}  // namespace zx::online
