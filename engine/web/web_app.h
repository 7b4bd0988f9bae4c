#pragma once
// One device in a browser page: the canvas fills the page (portrait, the reference canvas
// scaled to fit and letterboxed), the loop runs on requestAnimationFrame and the real clock:
// input, the device's frame, drawing when the picture changed.

#include <functional>
#include <memory>

#include "engine/engine_device.h"
#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"

namespace zx::web {

struct FrameStats {
  uint64_t drawn = 0, skipped = 0;
  double lastDrawMs = 0, totalDrawMs = 0, worstDrawMs = 0;
  // The same past the first frames of a screen, which upload its pictures.
  uint64_t steadyDrawn = 0;
  double steadyDrawMs = 0, steadyWorstMs = 0;
};

class WebApp {
 public:
  // Installs the browser's audio and system backends into the device.
  explicit WebApp(EngineDevice& device);
  ~WebApp();
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  // Runs after every device frame, in its scope, with what the screen shows (automation).
  using FrameHook = std::function<void(const view::DrawList&, view::GestureRouter&)>;
  void setFrameHook(FrameHook hook);
  // Game seconds per real second; above 1 the game steps in frames of 1/30 s, as headless.
  void setPace(double pace);
  // Stops the game (not the drawing) once this many game seconds have passed, stepping it in
  // frames of 1/30 s until then: a still screen for a screenshot, as the headless client takes it.
  void holdAfter(double seconds);
  bool held() const;
  // Starts the loop and returns; the page keeps it running.
  void start();
  const FrameStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx::web
