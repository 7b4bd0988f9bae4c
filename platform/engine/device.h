#pragma once
// The device: one phone. Owns its scene, clock, scheduler, preferences, random source, service
// clients and per-device singletons. Game code reaches it through currentDevice().

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/engine/audio.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/preferences.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/screens.h"
#include "platform/engine/system.h"
#include "platform/engine/tween.h"

namespace zx {

class Device {
 public:
  virtual ~Device() = default;
  // Logs of the services and the harness, telling devices apart.
  virtual const std::string& name() const = 0;
  // Game code (through currentDevice() or its component), backends and tests: the device's parts.
  virtual Scene& scene() = 0;
  virtual Screens& screens() = 0;
  virtual Scheduler& scheduler() = 0;
  virtual Tweens& tweens() = 0;
  virtual Time& time() = 0;
  virtual Random& random() = 0;
  virtual Preferences& prefs() = 0;
  virtual Audio& audio() = 0;
  virtual System& system() = 0;
  // Service clients on their network threads, handing results to the device. Thread-safe: fn
  // runs on this device at the start of its next frame.
  virtual void post(std::function<void()> fn) = 0;

  // Game code reaching its managers (GameManager::Instance() and the like). A per-device
  // singleton of type T, default-constructed on first use, destroyed with the device.
  template <class T>
  T& slot() {
    auto& s = slotStorage(typeid(T));
    if (!s) s = std::make_shared<T>();
    return *static_cast<T*>(s.get());
  }
  // No caller yet: drops the singleton, the next slot<T>() makes a fresh one.
  template <class T>
  void resetSlot() {
    slotStorage(typeid(T)).reset();
  }
  // Game code reaching the room, chat and backend clients. Service clients by interface type;
  // null when none is provided.
  template <class I>
  I* service() {
    return static_cast<I*>(serviceStorage(typeid(I)).get());
  }
  // The services layer at device set-up, and tests with fakes.
  template <class I>
  void provide(std::shared_ptr<I> impl) {
    serviceStorage(typeid(I)) = std::move(impl);
  }

 protected:
  // The templates above; the engine's device keeps them.
  virtual std::shared_ptr<void>& slotStorage(std::type_index type) = 0;
  virtual std::shared_ptr<void>& serviceStorage(std::type_index type) = 0;
};

// Game code everywhere: the device whose frame (or DeviceScope) is running on this thread.
Device& currentDevice();
// Backends that may run outside a frame (recording audio and system calls).
bool hasCurrentDevice();

// Device set-up, tests and the harness, around work done outside the device's frame.
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

// The inline part of Component that needs the device.
inline CallHandle Component::after(float seconds, std::function<void()> fn) {
  // Also skipped when only this component was removed: the call usually captures `this`.
  return device().scheduler().after(
      seconds,
      [alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) fn();
      },
      object_);
}

}  // namespace zx
