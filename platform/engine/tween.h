#pragma once
// Tweens: objects moved along paths and numbers eased over time, stepped every frame after the
// timed calls.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/scheduler.h"
#include "platform/engine/values.h"

namespace zx {

class SceneObject;

enum class Ease { Linear, OutExpo, SmootherStep };
// The tween engine, each step of each tween; tests of the curves.
float applyEase(Ease ease, float t);

class TweenHandle {
 public:
  TweenHandle() = default;
  // The tween engine, when it starts a tween.
  explicit TweenHandle(std::shared_ptr<CallHandle::State> s) : state_(std::move(s)) {}
  // Match pawns stopping their moves when they are sent home or reset. Stops the tween where it is;
  // its completion does not run.
  void cancel() {
    if (state_) state_->cancelled = true;
  }
  // Tests, to see whether a tween still runs.
  bool running() const { return state_ && !state_->cancelled && !state_->done; }

 private:
  std::shared_ptr<CallHandle::State> state_;
};

class Tweens {
 public:
  virtual ~Tweens() = default;
  // No game caller yet (moves go at a speed), tests. Moves `object` from where it is through
  // `points` (in its parent's space), the easing applied to the whole path. onComplete runs
  // exactly once when the last point is reached, and never when the object is destroyed or the
  // tween cancelled first.
  virtual TweenHandle moveThrough(SceneObject& object, std::vector<Vec2> points, float duration,
                                  Ease ease, std::function<void()> onComplete = {}) = 0;
  // Pawn moves on the offline board. The same with the duration taken from the path length: units
  // per second.
  virtual TweenHandle moveThroughAtSpeed(SceneObject& object, std::vector<Vec2> points, float speed,
                                         Ease ease, std::function<void()> onComplete = {}) = 0;
  // Match pawns, one square of a move at a time. Tweens a number; onUpdate gets every value
  // including `to`. Owner as for Scheduler.
  virtual TweenHandle value(float from, float to, float duration, Ease ease,
                            std::function<void(float)> onUpdate,
                            std::function<void()> onComplete = {},
                            const SceneObject* owner = nullptr) = 0;
  // Tests: tweens still running.
  virtual size_t runningCount() const = 0;
};

}  // namespace zx
