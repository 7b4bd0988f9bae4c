#pragma once
// One headless device with the client's screens, drawn off-screen at 1080 x 1920, and the
// client's autopilot tapping through the real hit test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/zandorix/autoplay.h"
#include "apps/zandorix/session_setup.h"
#include "engine/headless/headless.h"
#include "engine/sdl/offscreen.h"
#include "engine/view/gesture_router.h"

namespace zx::uitest {

class UiDevice {
 public:
  // `width` x `height`: the off-screen window's pixels (the canvas is scaled into it).
  explicit UiDevice(uint64_t seed = 7, int width = 1080, int height = 1920)
      : ownRuntime_(std::make_unique<headless::Runtime>(1.f / 30)),
        runtime_(*ownRuntime_),
        device_(runtime_.add({.name = "ui", .dataDir = "", .seed = seed})) {
    prepare(width, height);
  }
  // A second phone on `first`'s clock: stepping either device's runtime steps both.
  UiDevice(UiDevice& first, std::string name, uint64_t seed, int width, int height)
      : runtime_(first.runtime_),
        device_(runtime_.add({.name = std::move(name), .dataDir = "", .seed = seed})) {
    prepare(width, height);
  }

 private:
  void prepare(int width, int height) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    offscreen_ = std::make_unique<sdl::OffscreenRenderer>(width, height);
    // As the client wires it: the engine's screenshot call writes what the screen shows.
    headless::systemOf(device_).screenshotWriter = [this](const std::string& path) {
      offscreen_->capture(device_.scene(), path);
    };
    input_ = std::make_unique<view::GestureRouter>(device_);
    pilot_ = std::make_unique<app::Autopilot>(device_);
    DeviceScope scope(device_);
    app::prepareDevice(device_);
  }

 public:
  void open(const std::string& screen, int bots = 3) {
    {
      DeviceScope scope(device_);
      app::openFirstScreen(device_, screen, bots);
    }
    runtime_.step();
    runtime_.step();
    refresh();
  }

  // Virtual seconds with the local seats played by the autopilot.
  void play(double seconds) {
    const double end = runtime_.now() + seconds;
    while (runtime_.now() < end) stepWithPilot();
  }
  bool playUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = runtime_.now() + maxSeconds;
    while (runtime_.now() < end) {
      if (done()) return true;
      stepWithPilot();
    }
    return done();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_.step();
    refresh();
  }

  // What the screen shows now, with the caret of the field being edited, as the window draws it.
  void refresh() {
    view::DrawList& list = offscreen_->drawList();
    list.setEditing(input_->editing(), true);
    list.build(device_.scene());
    bool focused = false;
    {
      DeviceScope scope(device_);
      focused = input_->followFocusRequest(list);
    }
    if (!focused) return;
    list.setEditing(input_->editing(), true);
    list.build(device_.scene());
  }
  // Taps the object's centre; whether a widget took it.
  bool tap(const SceneObject& object) {
    refresh();
    DeviceScope scope(device_);
    return input_->tap(object.worldPosition(), list());
  }
  // Renders and keeps the PNG with the CI artifacts.
  void screenshot(const std::string& name) {
    offscreen_->render(device_.scene());
    ASSERT_TRUE(offscreen_->savePng("ui-artifacts/" + name + ".png"));
  }

  SceneObject* find(std::string_view name) { return device_.scene().find(name); }
  // Draw items of objects whose name starts with `prefix` (and whose source is an image).
  std::vector<const view::DrawItem*> images(std::string_view prefix) const {
    std::vector<const view::DrawItem*> out;
    for (const auto& it : list().items())
      if (it.kind != view::DrawItem::Kind::Text && it.object->name().rfind(prefix, 0) == 0)
        out.push_back(&it);
    return out;
  }
  const view::DrawItem* text(std::string_view value) const {
    for (const auto& it : list().items())
      if (it.kind == view::DrawItem::Kind::Text && *it.text == value) return &it;
    return nullptr;
  }
  bool drawn(const SceneObject* o) const {
    if (!o) return false;
    for (const auto& it : list().items())
      if (it.object == o) return true;
    return false;
  }

  EngineDevice& device() { return device_; }
  headless::Runtime& runtime() { return runtime_; }
  const view::DrawList& list() const { return offscreen_->drawList(); }
  const view::ViewMapping& mapping() const { return offscreen_->mapping(); }
  view::GestureRouter& input() { return *input_; }
  sdl::OffscreenRenderer& offscreen() { return *offscreen_; }
  const app::Autopilot& pilot() const { return *pilot_; }
  // After a step of the runtime: what the screen shows now, and the autopilot's tap on it.
  void pilotStep() {
    refresh();
    DeviceScope scope(device_);
    pilot_->step(list(), *input_);
  }

 private:
  void stepWithPilot() {
    runtime_.step();
    pilotStep();
  }

  std::unique_ptr<headless::Runtime> ownRuntime_;  // null for a phone on another one's clock
  headless::Runtime& runtime_;
  EngineDevice& device_;
  std::unique_ptr<sdl::OffscreenRenderer> offscreen_;
  std::unique_ptr<view::GestureRouter> input_;
  std::unique_ptr<app::Autopilot> pilot_;
};

}  // namespace zx::uitest
