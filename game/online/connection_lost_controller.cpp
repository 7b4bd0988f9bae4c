#include "game/online/connection_lost_controller.h"

#include <spdlog/spdlog.h>

#include "game/session/game_manager.h"

namespace zx::online {

ConnectionLostController* ConnectionLostController::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<ConnectionLostController>(GameManager::Instance().connectionLost);
}

void ConnectionLostController::onCreate() { GameManager::Instance().connectionLost = &object(); }

void ConnectionLostController::showDialog() {
  spdlog::info("{}: connection-lost dialog shown", device().name());
  if (!canvas) return;
  canvas->setActive(true);
  // The dialog was made with an earlier screen; it must cover the current one.
  if (!object().parent()) object().setAsLastSibling();
}

void ConnectionLostController::Retry() {
  if (canvas) canvas->setActive(false);
  wait = true;
  waiting = 0;
}

void ConnectionLostController::OfflineMode() {
  if (canvas) canvas->setActive(false);
  wait = false;
  device().screens().load("Offline_Menu");
}

void ConnectionLostController::closeApp() { device().system().quit(); }

void ConnectionLostController::destroy() { object().destroy(); }

void ConnectionLostController::onUpdate(float dt) {
  if (!wait) return;
  waiting += dt;
  if (waiting < RetryPause) return;
  wait = false;
  waiting = 0;
  showDialog();
}

}  // namespace zx::online
