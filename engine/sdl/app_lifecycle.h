#pragma once
// The app going to the background and back. On a phone that is SDL's background events; on a
// desktop, a minimised or hidden window (one that only loses focus is still in front). The
// device tells its room client (which starts its background time-out) and its components.

#include <SDL.h>

#include <functional>

#include "engine/engine_device.h"

namespace zx::sdl {

using PauseHook = std::function<void(bool paused)>;

// Tells the device: its room client and every component (EngineDevice::setApplicationPaused).
PauseHook devicePauseHook(EngineDevice& device);

// Turns SDL events into changes of the paused state; calls the hook once per change.
class LifecycleTracker {
 public:
  explicit LifecycleTracker(PauseHook hook) : hook_(std::move(hook)) {}
  void handle(const SDL_Event& event);
  bool paused() const { return paused_; }

 private:
  void set(bool paused);
  PauseHook hook_;
  bool paused_ = false;
};

}  // namespace zx::sdl
