// The concrete device: owns every per-device part and runs the frame.
#include "engine/engine_device.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/device_clock.h"
#include "engine/guard.h"
#include "engine/preferences_store.h"
#include "engine/random_source.h"
#include "engine/scene_graph.h"
#include "engine/scheduler.h"
#include "engine/screen_loader.h"
#include "engine/silent_backends.h"
#include "engine/trigger_world.h"
#include "engine/tween_engine.h"
#include "platform/room.h"

namespace zx {
namespace {

// Type-keyed storage that remembers creation order, so teardown can go in reverse like statics.
class TypedStore {
 public:
  // Returns the slot for a type, null on first use, for the caller to fill through the reference.
  // Order is fixed by the first lookup, not by when the object is stored.
  std::shared_ptr<void>& at(std::type_index type) {
    auto [it, inserted] = items_.try_emplace(type);
    if (inserted) order_.push_back(type);
    return it->second;  // unordered_map references survive later insertions
  }
  // With A looked up before B, B goes first and can still reach A. The moved-from entry stays in
  // the map as null, so a lookup of the type being destroyed finds an empty slot. An object that
  // is also held elsewhere outlives this call.
  void destroyInReverse() {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      auto found = items_.find(*it);
      if (found == items_.end()) continue;
      auto doomed = std::move(found->second);  // the destructor may still look things up
      doomed.reset();
    }
    items_.clear();
    order_.clear();
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> items_;
  std::vector<std::type_index> order_;
};

}  // namespace

// Declaration order matters: config comes first because the clock, random source and preferences
// are built from it, and the graph follows its three listeners, so it is destroyed before them.
struct EngineDevice::Impl {
  // The device's impl_ is not set yet while this runs, so parts may keep the reference to self but
  // must not call through it.
  Impl(EngineDevice& self, DeviceConfig cfg)
      : config(std::move(cfg)),
        clock(config.startTicks),
        random(config.seed),
        prefs(config.dataDir),
        scheduler(clock),
        graph(self),
        screens(graph, self),
        audio(std::make_unique<SilentAudio>()),
        system(std::make_unique<SilentSystem>(self)) {
    graph.addListener(scheduler);
    graph.addListener(tweens);
    graph.addListener(triggers);
    // Both vectors get capacity because runFrame swaps them.
    draining.reserve(16);
    inbox.reserve(16);
  }

  DeviceConfig config;
  DeviceClock clock;
  RandomSource random;
  PreferencesStore prefs;
  EngineScheduler scheduler;
  TweenEngine tweens;
  TriggerWorld triggers;
  SceneGraph graph;
  ScreenLoader screens;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<System> system;
  // Guards inbox only; draining is touched by the frame alone.
  std::mutex inboxMutex;
  std::vector<std::function<void()>> inbox, draining;
  TypedStore slots, services;
  bool paused = false;
};

EngineDevice::EngineDevice(DeviceConfig config)
    : impl_(std::make_unique<Impl>(*this, std::move(config))) {}

// Teardown order: scene objects first (their onDisable/onDestroy may still use everything
// else), then pending calls, tweens and posted callbacks, then service clients, then the
// per-device singletons (newest first), and last the preferences are saved.
EngineDevice::~EngineDevice() {
  // Destructors run below may call currentDevice(), which aborts without a scope.
  DeviceScope scope(*this);
  impl_->graph.destroyAll();
  impl_->scheduler.clear();
  impl_->tweens.clear();
  {
    std::lock_guard lock(impl_->inboxMutex);
    // Callbacks still waiting are dropped, not run.
    impl_->inbox.clear();
  }
  impl_->services.destroyInReverse();
  impl_->slots.destroyInReverse();
  impl_->prefs.saveIfChanged();
}

void EngineDevice::runFrame(float dt) {
  DeviceScope scope(*this);
  Impl& d = *impl_;
  d.clock.advance(dt);
  d.graph.flushDestroyed();  // whatever was destroyed between frames
  {
    std::lock_guard lock(d.inboxMutex);
    // Swapping keeps the lock short and lets a callback call post() without deadlock; what it
    // posts lands in inbox and runs next frame. draining is empty here, so inbox starts the frame
    // empty.
    d.draining.swap(d.inbox);
  }
  // Guarded one by one, so a throwing callback does not stop those after it.
  for (auto& fn : d.draining) guarded("posted callback", fn);
  d.draining.clear();
  d.graph.flushDestroyed();

  // Scaled time: a dt of 0.02 at scale 0.5 passes 0.01. At scale 0 the updates still run, with 0.
  d.graph.runUpdates(d.clock.deltaTime());
  d.graph.flushDestroyed();

  d.scheduler.runDue();
  d.graph.flushDestroyed();

  d.tweens.step(d.clock.deltaTime());
  d.triggers.step();
  d.graph.flushDestroyed();

  // Runs last, when no update, timed call or tween step of this frame is still under way.
  d.screens.runPending();
  d.graph.flushDestroyed();
}

void EngineDevice::setApplicationPaused(bool paused) {
  Impl& d = *impl_;
  if (paused == d.paused) return;
  // Set before anyone is told, so a callback reading applicationPaused() sees the new value and a
  // nested call with the same value returns at once.
  d.paused = paused;
  DeviceScope scope(*this);
  // There may be no room client. The guard makes sure a throw from it does not keep the components
  // from being notified.
  if (auto* room = service<RoomClient>())
    guarded("room pause", [&] { room->setApplicationPaused(paused); });
  d.graph.notifyApplicationPause(paused);
  d.graph.flushDestroyed();
}

bool EngineDevice::applicationPaused() const { return impl_->paused; }

// Null is ignored, which lets audio() dereference without a check. Replacing a backend destroys
// the old one, so references taken from audio() earlier must not be kept.
void EngineDevice::setAudio(std::unique_ptr<Audio> audio) {
  if (audio) impl_->audio = std::move(audio);
}

void EngineDevice::setSystem(std::unique_ptr<System> system) {
  if (system) impl_->system = std::move(system);
}

const std::string& EngineDevice::name() const { return impl_->config.name; }
const DeviceConfig& EngineDevice::config() const { return impl_->config; }
Scene& EngineDevice::scene() { return impl_->graph; }
Screens& EngineDevice::screens() { return impl_->screens; }
Scheduler& EngineDevice::scheduler() { return impl_->scheduler; }
Tweens& EngineDevice::tweens() { return impl_->tweens; }
Time& EngineDevice::time() { return impl_->clock; }
Random& EngineDevice::random() { return impl_->random; }
Preferences& EngineDevice::prefs() { return impl_->prefs; }
Audio& EngineDevice::audio() { return *impl_->audio; }
System& EngineDevice::system() { return *impl_->system; }
size_t EngineDevice::triggerAreaCount() const { return impl_->triggers.areaCount(); }

// May be called from other threads; the function runs in a later runFrame, on that frame's thread.
// Empty functions are dropped here because calling one would throw.
void EngineDevice::post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(impl_->inboxMutex);
  impl_->inbox.push_back(std::move(fn));
}

// Kept apart from services, which are torn down first, so a service's destructor can still use
// these slots.
std::shared_ptr<void>& EngineDevice::slotStorage(std::type_index type) {
  return impl_->slots.at(type);
}
std::shared_ptr<void>& EngineDevice::serviceStorage(std::type_index type) {
  return impl_->services.at(type);
}

}  // namespace zx
