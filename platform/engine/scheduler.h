#pragma once
// Timed calls on the device's scaled clock, run at the frame's call step.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace zx {

class SceneObject;

// A pending timed call; cancel() is safe at any time, also after it ran.
class CallHandle {
 public:
  struct State {
    bool cancelled = false, done = false;
  };
  CallHandle() = default;
  // The scheduler, when it queues a call.
  explicit CallHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  // Game code when the awaited moment no longer matters (a turn ended, a screen is leaving).
  void cancel() {
    if (state_) state_->cancelled = true;
  }
  // Game code before queueing the same call twice; tests.
  bool pending() const { return state_ && !state_->cancelled && !state_->done; }

 private:
  std::shared_ptr<State> state_;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Component::after and game code waiting out an animation or a delay: runs fn once `seconds`
  // of scaled time have passed (0: at the next frame's call step). With an owner, the call is
  // dropped when the owner is destroyed.
  virtual CallHandle after(float seconds, std::function<void()> fn,
                           const SceneObject* owner = nullptr) = 0;
  // Match screens polling a condition (room readiness): runs fn every `interval` seconds of
  // scaled time, first after `firstDelay`.
  virtual CallHandle every(float firstDelay, float interval, std::function<void()> fn,
                           const SceneObject* owner = nullptr) = 0;
  // No caller outside the engine's tests: drops every call `owner` owns.
  virtual void cancelAll(const SceneObject* owner) = 0;
  // Tests: calls still queued.
  virtual size_t pendingCount() const = 0;
};

}  // namespace zx
