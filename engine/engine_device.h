#pragma once
// The concrete device: implements zx::Device and runs one frame at a time. Apps and tests create
// it; game code sees only zx::Device.

#include <memory>
#include <string>

#include "platform/engine.h"

namespace zx {

struct DeviceConfig {
  std::string name = "device";
  std::string dataDir;  // where prefs.json lives; empty: preferences kept in memory only
  uint64_t seed = 1;    // the device's random source
  int64_t startTicks = 639004896000000000;  // local clock at start (2026-01-01 00:00), in ticks
};

class EngineDevice : public Device {
 public:
  explicit EngineDevice(DeviceConfig config);
  ~EngineDevice() override;

  // One frame, inside a DeviceScope for this device, in this order: posted service callbacks;
  // per-frame updates with dt * timeScale; timed calls that are due; tweens, then trigger enters;
  // a pending screen load. Objects destroyed in a step are freed at the end of that step.
  // `dt` is the unscaled frame time in seconds.
  void runFrame(float dt);

  // The platform layer (window focus, minimising, a phone's background events) and the headless
  // client's --background: the app went to the background (true) or returned (false). Tells the
  // room client, then every component (onApplicationPause), between frames. Repeats are ignored.
  void setApplicationPaused(bool paused);
  bool applicationPaused() const;

  // Backends: a device starts silent (no sound, system requests only logged); the headless
  // runtime installs recording ones, the SDL backend real ones.
  void setAudio(std::unique_ptr<Audio> audio);
  void setSystem(std::unique_ptr<System> system);

  const DeviceConfig& config() const;
  size_t triggerAreaCount() const;

  // Device interface.
  const std::string& name() const override;
  Scene& scene() override;
  Screens& screens() override;
  Scheduler& scheduler() override;
  Tweens& tweens() override;
  Time& time() override;
  Random& random() override;
  Preferences& prefs() override;
  Audio& audio() override;
  System& system() override;
  void post(std::function<void()> fn) override;

 protected:
  std::shared_ptr<void>& slotStorage(std::type_index type) override;
  std::shared_ptr<void>& serviceStorage(std::type_index type) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zx
