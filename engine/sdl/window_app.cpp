/*
 * Opens an SDL window for a device and runs its frame loop. The constructor starts SDL video,
 * opens the window and its renderer, then gives the device its SDL audio, system and clipboard
 * share. A pass of run() waits for events, advances the device by the elapsed time, rebuilds the
 * draw list and presents it when its fingerprint changed or mustDraw is set. The unchanged counter
 * links drawing back to waiting: skipped draws raise it until the event wait lengthens, and an
 * arriving event resets it.
 */
#include "engine/sdl/window_app.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

#include "engine/guard.h"
#include "engine/sdl/clipboard_share.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/input_router.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_libraries.h"
#include "engine/sdl/sdl_system.h"
#include "engine/view/draw_list.h"
#include "engine/view/view_mapping.h"

namespace zx::sdl {

namespace {
constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kIdleAfterFrames = 90;  // unchanged frames before the loop slows down
constexpr int kIdleWaitMs = 50;       // the slow loop: 20 frames a second, woken by any event
constexpr float kMaxFrameSeconds =
    0.1f;  // a stall (dragging the window, a debugger) is not game time
}  // namespace

struct WindowApp::Impl {
  // Must stay ahead of input and lifecycle, whose initialisers read it: members are initialised in
  // declaration order.
  EngineDevice& device;
  std::shared_ptr<SdlLibraries> libs = SdlLibraries::acquire();
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdlRenderer = nullptr;
  bool vsync = false;
  FontLibrary fonts;
  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<OffscreenRenderer> offscreen;  // for screenshots, made on first use
  view::DrawList list;
  view::ViewMapping mapping;
  InputRouter input{device};
  LifecycleTracker lifecycle{devicePauseHook(device)};
  // Borrowed: the device owns the system once setSystem has taken it.
  SdlSystem* system = nullptr;
  uint64_t drawn = 0, skipped = 0, lastFingerprint = 0;
  int unchanged = 0;
  bool mustDraw = true;

  Impl(EngineDevice& d, const WindowOptions& o) : device(d) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw std::runtime_error(std::string("no window: SDL video could not start: ") +
                               SDL_GetError());
    videoStarted = true;
    openWindow(o);
    device.setAudio(std::make_unique<SdlAudio>());
    auto sys = std::make_unique<SdlSystem>(device);
    system = sys.get();
    system->screenshotWriter = [this](const std::string& path) { return screenshot(path); };
    device.setSystem(std::move(sys));
    device.provide<Share>(std::make_shared<ClipboardShare>());
  }

  ~Impl() {
    if (system)
      system->screenshotWriter = nullptr;  // the device (and its system) outlive the window
    // Members are destroyed only after this body has run, which is too late for an object built on
    // sdlRenderer, so the scene renderer goes first, then the SDL renderer, the window and the
    // video subsystem.
    renderer.reset();
    offscreen.reset();
    if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  void openWindow(const WindowOptions& o) {
    int w = o.width, h = o.height;
    // One missing dimension discards both. A usable height of 1040 gives h = 956 and w = 537, a
    // 9:16 portrait window; the initial 540x960 rectangle stands in when the display gives no
    // bounds.
    if (w <= 0 || h <= 0) {
      SDL_Rect usable{0, 0, 540, 960};
      SDL_GetDisplayUsableBounds(0, &usable);
      h = std::clamp(static_cast<int>(usable.h * 0.92), 480, 1920);
      w = h * 9 / 16;
    }
    window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window, view::kSmallestWindowWidth, view::kSmallestWindowHeight);
    if (o.icon) setIcon(*o.icon);
    const Uint32 vsyncFlag = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!o.softwareRenderer)
      sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
    // Reached both when software rendering was asked for and when no accelerated renderer could be
    // created.
    if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer, &info);
    // Asks the renderer what it really got, since the vsync request may not have been honoured;
    // pumpEvents relies on this answer.
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    spdlog::info("window {}x{}, renderer {}{}", w, h, info.name, vsync ? " with vsync" : "");
    renderer = std::make_unique<SceneRenderer>(sdlRenderer, fonts);
  }

  void setIcon(const Picture& icon) {
    const auto& px = icon.pixels();
    // SDL reads width * height pixels straight from this buffer, so a shorter one must be turned
    // away.
    if (px.size() < static_cast<size_t>(icon.width()) * icon.height()) return;
    // The surface borrows the pixels rather than copying them, so the icon has to stay alive until
    // the surface is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px.data()),
                                                        icon.width(), icon.height(), 32,
                                                        icon.width() * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }

  bool screenshot(const std::string& path) {
    // Callers get false instead of an exception, whether the offscreen renderer could not be made
    // or the capture itself threw.
    try {
      if (!offscreen) offscreen = std::make_unique<OffscreenRenderer>();
      return offscreen->capture(device.scene(), path);
    } catch (const std::exception& e) {
      spdlog::error("screenshot {}: {}", path, e.what());
      return false;
    }
  }

  void updateMapping() {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(sdlRenderer, &pw, &ph);
    // The fingerprint is taken in reference space and does not change with the output size, so a
    // resize has to force the redraw itself.
    if (pw != mapping.pixelWidth() || ph != mapping.pixelHeight()) {
      mapping = view::ViewMapping(pw, ph);
      mustDraw = true;
    }
  }

  // Output pixels per window unit, which differ on high-DPI displays: a 540 unit wide window with
  // 1080 pixels gives 2. The lower bound of 1 prevents division by zero.
  Vec2 pixelRatio() const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    return {static_cast<float>(mapping.pixelWidth()) / std::max(ww, 1),
            static_cast<float>(mapping.pixelHeight()) / std::max(wh, 1)};
  }

  void handle(const SDL_Event& e) {
    lifecycle.handle(e);
    if (e.type == SDL_QUIT) system->quit();
    // A window event such as an expose can require repainting although the scene, and so the
    // fingerprint, is the same.
    if (e.type == SDL_WINDOWEVENT) mustDraw = true;
    if (input.handle(e, list, mapping, pixelRatio())) {
      mustDraw = true;
      list.build(device.scene());  // a handler may have changed what is under the next tap
    }
  }

  // Waits for input until the next frame is due (or longer when idle), then drains the queue.
  void pumpEvents(double frameStart) {
    const bool idle = unchanged >= kIdleAfterFrames;
    // The normal wait is what remains of the 1/60 s frame, about 16 ms when called right at its
    // start; the idle wait is 50 ms. Less than 1 ms left means polling without blocking.
    double waitMs = idle ? kIdleWaitMs : (kFrameSeconds - (seconds() - frameStart)) * 1000;
    if (vsync && !idle && !mustDraw && unchanged == 0) waitMs = 0;  // the present paces us
    SDL_Event e;
    if (waitMs >= 1 ? SDL_WaitEventTimeout(&e, static_cast<int>(waitMs)) : SDL_PollEvent(&e)) {
      handle(e);
      // Leaves the slow loop at once; it takes another 90 skipped draws to get back there.
      unchanged = 0;
      while (SDL_PollEvent(&e)) handle(e);
    }
  }

  static double seconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency();
  }

  int run() {
    updateMapping();  // taps queued before the first frame land where the screen shows
    list.build(device.scene());
    double last = seconds();
    while (!system->quitRequested()) {
      const double frameStart = seconds();
      {
        DeviceScope scope(device);
        pumpEvents(frameStart);
        // Quitting during event handling ends the loop before another game frame runs.
        if (system->quitRequested()) break;
        const double now = seconds();
        // After a 2 s stall the game advances by 0.1 s only; last still moves to now, so the lost
        // time is not made up later.
        const float dt = static_cast<float>(std::min<double>(now - last, kMaxFrameSeconds));
        last = now;
        guarded("frame", [&] { device.runFrame(dt); });
      }
      drawIfChanged();
      // A driver that ignores vsync must not turn a busy scene into a busy loop.
      const double spent = seconds() - frameStart;
      // Time spent waiting for events counts too. A pass that took 3 ms sleeps for 13 more, while
      // one that already waited 16 ms does not sleep.
      if (spent < kFrameSeconds * 0.5)
        SDL_Delay(static_cast<Uint32>((kFrameSeconds - spent) * 1000));
    }
    spdlog::info("window closed after {} frames drawn, {} unchanged", drawn, skipped);
    return 0;
  }

  // Opens its own DeviceScope because drawing happens after the one in run() has closed.
  bool followFocus() {
    DeviceScope scope(device);
    return input.gestures().followFocusRequest(list);
  }

  void drawIfChanged() {
    updateMapping();
    // Flips every 500 ms. While a field is being edited this changes its text in the list, so the
    // blink alone triggers redraws.
    const bool caretOn = (SDL_GetTicks() / 500) % 2 == 0;
    list.setEditing(input.editing(), caretOn);
    list.build(device.scene());
    // The focus request is known only after a build, and following it changes which field is
    // edited, so a second build puts the caret into this same frame.
    if (followFocus()) {
      list.setEditing(input.editing(), caretOn);
      list.build(device.scene());
    }
    const uint64_t fp = list.fingerprint();
    if (!mustDraw && fp == lastFingerprint) {
      ++skipped;
      ++unchanged;
      return;
    }
    lastFingerprint = fp;
    mustDraw = false;
    unchanged = 0;
    renderer->draw(list, mapping);
    SDL_RenderPresent(sdlRenderer);
    ++drawn;
  }
};

WindowApp::WindowApp(EngineDevice& device, WindowOptions options)
    : impl_(std::make_unique<Impl>(device, options)) {}
// Defined here because Impl is incomplete in the header, where unique_ptr could not delete it.
WindowApp::~WindowApp() = default;
void WindowApp::setPauseHook(PauseHook hook) {
  impl_->lifecycle = LifecycleTracker(std::move(hook));
}
int WindowApp::run() { return impl_->run(); }
uint64_t WindowApp::framesDrawn() const { return impl_->drawn; }
uint64_t WindowApp::framesSkipped() const { return impl_->skipped; }

}  // namespace zx::sdl
