#include "game/online/reconnect_window_controller.h"

#include "game/session/game_manager.h"

namespace zx::online {

void ReconnectWindowController::onCreate() {
  if (window) GameManager::Instance().reconnectingWindow = window.get();
}

// The layout sets the window after adding this component.
void ReconnectWindowController::onStart() {
  if (window) GameManager::Instance().reconnectingWindow = window.get();
}

}  // namespace zx::online
