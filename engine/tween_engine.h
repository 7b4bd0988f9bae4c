#pragma once
// Tweens advanced at the frame's tween step on scaled time.

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene_graph.h"
#include "platform/engine.h"

namespace zx {

class TweenEngine final : public Tweens, public SceneListener {
 public:
  TweenEngine();
  TweenHandle moveThrough(SceneObject& object, std::vector<Vec2> points, float duration, Ease ease,
                          std::function<void()> onComplete = {}) override;
  TweenHandle moveThroughAtSpeed(SceneObject& object, std::vector<Vec2> points, float speed,
                                 Ease ease, std::function<void()> onComplete = {}) override;
  TweenHandle value(float from, float to, float duration, Ease ease,
                    std::function<void(float)> onUpdate, std::function<void()> onComplete = {},
                    const SceneObject* owner = nullptr) override;
  size_t runningCount() const override;

  // Tweens started during this step begin with the next one.
  void step(float dt);
  void clear();

  void objectsDying(const std::vector<SceneNode*>& dying) override;

 private:
  struct Tween {
    SceneObject* mover = nullptr;        // a path tween's object
    const SceneObject* owner = nullptr;  // whose end drops the tween
    std::vector<Vec2> path;              // starts where the object was
    std::vector<float> reach;            // path length up to each point
    float from = 0, to = 0;
    float duration = 0, elapsed = 0;
    Ease ease = Ease::Linear;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
    std::shared_ptr<CallHandle::State> state;
  };
  TweenHandle start(std::unique_ptr<Tween> tween);
  Vec2 pointAt(const Tween& t, float eased) const;
  bool dead(const Tween& t) const {
    return t.state->cancelled || (t.owner && t.owner->isDestroyed());
  }

  std::vector<std::unique_ptr<Tween>> tweens_;
};

}  // namespace zx
