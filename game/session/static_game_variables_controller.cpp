/*
 * Finds the picture holder by its object name in the current device's scene, searching afresh on
 * each call.
 */
#include "game/session/static_game_variables_controller.h"

#include <spdlog/spdlog.h>

namespace zx {

StaticGameVariablesController* StaticGameVariablesController::find() {
  SceneObject* holder = currentDevice().scene().find(ObjectName);
  auto* controller = holder ? holder->get<StaticGameVariablesController>() : nullptr;
  // Also reached when the object exists but lacks this component.
  if (!controller) spdlog::warn("{}: no {} in the scene", currentDevice().name(), ObjectName);
  return controller;
}

}  // namespace zx
