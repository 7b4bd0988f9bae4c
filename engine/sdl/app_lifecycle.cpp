/*
 * Reduces SDL's app and window events to a single paused flag and reports its changes through a
 * hook, which can forward them to the device.
 */
#include "engine/sdl/app_lifecycle.h"

#include "engine/guard.h"

namespace zx::sdl {

// Holds the device by reference, so the device must outlive the hook.
PauseHook devicePauseHook(EngineDevice& device) {
  return [&device](bool paused) { device.setApplicationPaused(paused); };
}

void LifecycleTracker::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      set(true);
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      set(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          set(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          set(false);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// Minimising can bring several pausing events; the comparison lets only the first through. The
// flag is set before the hook runs, so paused() already gives the new value inside it.
void LifecycleTracker::set(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (hook_) guarded("pause hook", [&] { hook_(paused); });
}

}  // namespace zx::sdl
