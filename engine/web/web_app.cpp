/*
 * Runs a device from the browser's animation frames. Each frame measures the real time passed,
 * follows the canvas size, polls input, steps the game and then draws if the picture changed. The
 * draw list is shared by these stages: input is hit-tested against the list built for the previous
 * picture, which is why start builds one before the loop begins. Input, game steps and focus
 * requests run inside a DeviceScope, while drawing does not.
 */
#include "engine/web/web_app.h"

#include <emscripten/emscripten.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/guard.h"
#include "engine/view/view_mapping.h"
#include "engine/web/canvas_renderer.h"
#include "engine/web/js_bridge.h"
#include "engine/web/web_audio.h"
#include "engine/web/web_input.h"
#include "engine/web/web_system.h"

namespace zx::web {

namespace {
constexpr float kMaxFrameSeconds = 0.1f;  // a hidden tab or a stall is not game time
constexpr float kFastStep = 1.f / 30;
constexpr int kMostFastSteps = 30;  // per animation frame
constexpr double kPersistEverySeconds = 3;
}  // namespace

struct WebApp::Impl {
  EngineDevice& device;
  CanvasRenderer renderer;
  view::DrawList list;
  view::ViewMapping mapping{1, 1};
  WebInput input{device};
  FrameHook hook;
  FrameStats stats;
  // played is the game time stepped so far, and owed the game time due but not yet stepped. A
  // negative holdAt means no hold.
  double pace = 1, last = 0, lastPersist = 0, owed = 0, played = 0, holdAt = -1;
  uint64_t lastFingerprint = 0;
  // Forces a draw even when the list's fingerprint is unchanged, as after a resize.
  bool mustDraw = true;

  explicit Impl(EngineDevice& d) : device(d) {
    device.setAudio(std::make_unique<WebAudio>());
    device.setSystem(std::make_unique<WebSystem>(device));
  }

  void updateMapping() {
    int w = 1, h = 1;
    zxw_canvas_size(&w, &h);
    if (w != mapping.pixelWidth() || h != mapping.pixelHeight()) {
      mapping = view::ViewMapping(w, h);
      mustDraw = true;
    }
  }

  // The tolerance absorbs rounding in the sum of steps, which could otherwise cost one step too
  // many.
  bool held() const { return holdAt >= 0 && played >= holdAt - 1e-6; }

  void step(float dt) {
    if (held()) return;
    played += dt;
    guarded("frame", [&] { device.runFrame(dt); });
    if (!hook) return;
    // The hook needs the scene as this step left it; without a hook the rebuild is saved, since
    // drawIfChanged builds its own list.
    list.build(device.scene());
    guarded("automation", [&] { hook(list, input.gestures()); });
  }

  void frame() {
    const double now = zxw_now_seconds();
    const float real = static_cast<float>(std::min<double>(now - last, kMaxFrameSeconds));
    last = now;
    updateMapping();
    {
      DeviceScope scope(device);
      if (input.poll(list, mapping, device.scene(),
                     [this](bool hidden) { device.setApplicationPaused(hidden); }))
        mustDraw = true;
      // A hold uses fixed steps even at pace 1, so the game stops after the same steps whatever
      // the browser's frame rate.
      if (pace == 1 && holdAt < 0) {
        step(real);
      } else {
        // At pace 4 a real 1/60 s owes 4/60 s, which is two steps of 1/30 s.
        owed += real * pace;
        for (int i = 0; i < kMostFastSteps && owed >= kFastStep; ++i, owed -= kFastStep)
          step(kFastStep);
        // Time that the step limit left over is dropped, so a slow page does not build up a
        // backlog. At pace 20 a 0.1 s frame owes 2 s: 30 steps play about 1 s, and of the rest
        // only one step is kept.
        owed = std::min<double>(owed, kFastStep);
      }
    }
    drawIfChanged(now);
    if (now - lastPersist > kPersistEverySeconds) {
      lastPersist = now;
      zxw_persist();
    }
  }

  void drawIfChanged(double now) {
    // On in the first half of each second: 12.3 gives 24, even and on; 12.7 gives 25, odd and off.
    const bool caretOn = static_cast<int>(now * 2) % 2 == 0;
    list.setEditing(input.editing(), caretOn);
    list.build(device.scene());
    bool focused = false;
    {
      DeviceScope scope(device);
      focused = input.gestures().followFocusRequest(list);
    }
    // The first build came before the edit began, so the list is built again to show the field as
    // edited in this same frame.
    if (focused) {
      list.setEditing(input.editing(), caretOn);
      list.build(device.scene());
    }
    const uint64_t fp = list.fingerprint();
    if (!mustDraw && fp == lastFingerprint) {
      ++stats.skipped;
      return;
    }
    lastFingerprint = fp;
    mustDraw = false;
    const double start = zxw_now_seconds();
    renderer.draw(list, mapping);
    stats.lastDrawMs = (zxw_now_seconds() - start) * 1000;
    stats.totalDrawMs += stats.lastDrawMs;
    stats.worstDrawMs = std::max(stats.worstDrawMs, stats.lastDrawMs);
    // Frames that upload pictures are left out, so the steady figures measure drawing alone.
    if (renderer.uploadedThisFrame() == 0) {
      ++stats.steadyDrawn;
      stats.steadyDrawMs += stats.lastDrawMs;
      stats.steadyWorstMs = std::max(stats.steadyWorstMs, stats.lastDrawMs);
    }
    ++stats.drawn;
  }

  static void frameThunk(void* self) { static_cast<Impl*>(self)->frame(); }
};

WebApp::WebApp(EngineDevice& device) : impl_(std::make_unique<Impl>(device)) {}
// The loop holds a raw pointer to impl_, so it has to stop before the member is destroyed.
WebApp::~WebApp() { emscripten_cancel_main_loop(); }
void WebApp::setFrameHook(FrameHook hook) { impl_->hook = std::move(hook); }
void WebApp::setPace(double pace) { impl_->pace = pace > 0 ? pace : 1; }
void WebApp::holdAfter(double seconds) { impl_->holdAt = seconds; }
bool WebApp::held() const { return impl_->held(); }
const FrameStats& WebApp::stats() const { return impl_->stats; }

void WebApp::start() {
  // Without this the first frame would measure from zero and play a full capped step.
  impl_->last = zxw_now_seconds();
  impl_->updateMapping();
  impl_->list.build(impl_->device.scene());
  // A rate of 0 selects requestAnimationFrame, and false makes the call return, so the WebApp must
  // outlive the function that called start.
  emscripten_set_main_loop_arg(&Impl::frameThunk, impl_.get(), 0, false);
}

}  // namespace zx::web
