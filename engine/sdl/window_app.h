#pragma once
// One device in a window: portrait, the reference canvas scaled to fit and letterboxed,
// resizable, vsync. Runs the loop on the real clock: events, the device's frame, drawing. A
// frame whose picture would not change is not drawn, and an app left alone slows its loop down
// and sleeps in SDL's event wait, so an idle game costs almost no CPU.

#include <memory>
#include <string>

#include "engine/engine_device.h"
#include "engine/sdl/app_lifecycle.h"

namespace zx::sdl {

struct WindowOptions {
  std::string title = "Zandorix";
  int width = 0, height = 0;  // 0: fit the display, portrait
  bool vsync = true;
  bool softwareRenderer = false;
  PictureRef icon;  // the window's icon, when given
};

class SdlSystem;

class WindowApp {
 public:
  // Installs the SDL audio and system backends and the clipboard share into the device and opens
  // the window. Throws std::runtime_error when no window can be had.
  WindowApp(EngineDevice& device, WindowOptions options = {});
  ~WindowApp();
  WindowApp(const WindowApp&) = delete;
  WindowApp& operator=(const WindowApp&) = delete;

  // Background and focus changes go here (default: EngineDevice::setApplicationPaused).
  void setPauseHook(PauseHook hook);
  // Runs until the game or the player quits. Returns the process exit code.
  int run();
  // Frames drawn and frames skipped as unchanged, for the log and tests.
  uint64_t framesDrawn() const;
  uint64_t framesSkipped() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::sdl
