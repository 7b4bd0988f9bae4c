/*
 * Finds the current device's backend client and builds failure callbacks that log the request's
 * name with the error.
 */
#include "game/session/device_backend.h"

#include <spdlog/spdlog.h>

#include <string>

#include "platform/engine.h"

namespace zx {

Backend* deviceBackend(std::string_view request) {
  Device& device = currentDevice();
  Backend* backend = device.service<Backend>();
  if (!backend) spdlog::warn("{}: no backend client; {} dropped", device.name(), request);
  return backend;
}

BackendFailed logBackendFailure(std::string_view request) {
  // Copied to a string because the callback can outlive the viewed text.
  return [what = std::string(request)](const BackendError& e) {
    spdlog::warn("backend {} failed: {} {}", what, e.code, e.message);
  };
}

}  // namespace zx
