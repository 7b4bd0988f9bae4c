// The current device of this thread: set around each device's frame and by DeviceScope, so
// game code can reach per-device state as if it were global.
#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "platform/engine.h"

namespace zx {
namespace {
thread_local Device* current = nullptr;
}

Device& currentDevice() {
  if (!current) {
    // A programmer error: game code ran outside any device's frame or scope.
    spdlog::critical("currentDevice() called with no device running on this thread");
    std::fputs("currentDevice() called with no device running on this thread\n", stderr);
    std::abort();
  }
  return *current;
}

bool hasCurrentDevice() { return current != nullptr; }

DeviceScope::DeviceScope(Device& device) : previous_(current) { current = &device; }

DeviceScope::~DeviceScope() { current = previous_; }

}  // namespace zx
