#pragma once
// The match-finding screen as the headless client's JSON report shows it: whether it is up,
// its lines, each opponent seat, the countdown, the room code, the buttons and windows.

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace zx::app {

// Null when the device has no match-finding screen.
nlohmann::json matchFindingReport(Device& device);

}  // namespace zx::app
