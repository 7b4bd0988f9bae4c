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
      // On the desktop a window that merely loses focus (another window clicked) is still in
      // front of the player: only a minimised or hidden window is in the background.
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          set(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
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
