#pragma once
// Components: behaviour attached to a scene object.
//
// Hooks, each called by the engine at most once per phase and in this order:
//   onCreate   when the component is added to an object active in the hierarchy, otherwise when
//              the object first becomes active;
//   onEnable   after onCreate, and whenever object and component become active again;
//   onStart    once, at the first frame update after onEnable, before the first onUpdate;
//   onUpdate   every frame while active and enabled, with the scaled frame time;
//   onDisable  when the object or the component stops being active;
//   onDestroy  once, when the object or the component is destroyed (after onDisable).
// Outside that order, onApplicationPause reaches every active, enabled component when the app goes
// to the background (true) or returns (false), between frames.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/scheduler.h"

namespace zx {

class Device;
class SceneObject;

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Game components, to reach their object's transform, children and siblings.
  SceneObject& object() const { return *object_; }
  // Game components, for the device's services (scheduler, tweens, audio, room client, ...).
  Device& device() const;
  // The scene graph's hooks, the draw list and the scene dump: a disabled component is not there.
  bool enabled() const { return enabled_; }
  // Game code hiding one part of an object (a path square's image, a pawn's button).
  void setEnabled(bool on);
  // Widgets before they answer a tap, trigger areas each frame, the draw list for animators.
  bool isActiveAndEnabled() const;
  // Game components waiting out a delay: runs fn after `seconds` of scaled time; cancelled when
  // this component's object is destroyed.
  CallHandle after(float seconds, std::function<void()> fn);

  // The engine calls these hooks as described above; game components override what they need.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onUpdate(float dt);  // the engine stops calling components that keep this no-op
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool /*paused*/) {}

  // Engine bookkeeping; game code leaves these alone.
  struct EngineState {
    bool created = false, started = false, enabledNotified = false, destroyed = false;
    // The per-frame walk: its place there (creation order), whether it is there now, and what
    // its first update showed.
    bool inUpdateWalk = false, overridesUpdate = false, keepsBaseUpdate = false;
    uint64_t creationOrder = 0;
  };
  // The scene graph, at every hook it runs.
  EngineState& engineState() { return state_; }
  // The scene graph, when the component is added to an object.
  void attachTo(SceneObject& owner) { object_ = &owner; }
  // Ref<T>, to notice when the component is gone.
  const std::shared_ptr<char>& lifeToken() const { return alive_; }

 private:
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  EngineState state_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace zx
