/*
 * Advances path and value tweens by the time each step is given. The public starters fill a Tween
 * and pass it to start(), which shares a small state object with the returned handle; step() reads
 * cancellation from that state and marks completion in it. Ended entries leave the list only after
 * the walk. A tween found cancelled, or whose owner is destroyed, is dropped without its
 * completion call.
 */
#include "engine/tween_engine.h"

#include <algorithm>
#include <cmath>

#include "engine/guard.h"

namespace zx {
namespace {
// NaN, infinity and negatives become 0, which step() treats as finished on the first pass.
float positiveOrZero(float v) { return std::isfinite(v) && v > 0 ? v : 0.f; }
}  // namespace

TweenEngine::TweenEngine() { tweens_.reserve(64); }

TweenHandle TweenEngine::moveThrough(SceneObject& object, std::vector<Vec2> points, float duration,
                                     Ease ease, std::function<void()> onComplete) {
  auto t = std::make_unique<Tween>();
  t->mover = &object;
  t->owner = &object;
  t->path.reserve(points.size() + 1);
  t->path.push_back(object.position());
  t->path.insert(t->path.end(), points.begin(), points.end());
  t->reach.reserve(t->path.size());
  float total = 0;
  // From (0,0) through (3,4) and (3,10), reach holds 0, 5, 11.
  t->reach.push_back(0);
  for (size_t i = 1; i < t->path.size(); ++i)
    t->reach.push_back(total += distance(t->path[i - 1], t->path[i]));
  t->duration = positiveOrZero(duration);
  t->ease = ease;
  t->onComplete = std::move(onComplete);
  return start(std::move(t));
}

TweenHandle TweenEngine::moveThroughAtSpeed(SceneObject& object, std::vector<Vec2> points,
                                            float speed, Ease ease,
                                            std::function<void()> onComplete) {
  float length = 0;
  Vec2 at = object.position();
  for (Vec2 p : points) {
    length += distance(at, p);
    at = p;
  }
  // A speed that is not positive and finite gives duration 0, so the object lands on the last
  // point in a single step. Otherwise a length of 11 at speed 5.5 takes 2 s.
  const float s = positiveOrZero(speed);
  return moveThrough(object, std::move(points), s > 0 ? length / s : 0.f, ease,
                     std::move(onComplete));
}

TweenHandle TweenEngine::value(float from, float to, float duration, Ease ease,
                               std::function<void(float)> onUpdate,
                               std::function<void()> onComplete, const SceneObject* owner) {
  auto t = std::make_unique<Tween>();
  t->owner = owner;
  t->from = from;
  t->to = to;
  t->duration = positiveOrZero(duration);
  t->ease = ease;
  t->onUpdate = std::move(onUpdate);
  t->onComplete = std::move(onComplete);
  return start(std::move(t));
}

TweenHandle TweenEngine::start(std::unique_ptr<Tween> tween) {
  tween->state = std::make_shared<CallHandle::State>();
  TweenHandle handle(tween->state);
  // The caller still gets a handle, already cancelled, and neither callback will run.
  if (tween->owner && tween->owner->isDestroyed())
    tween->state->cancelled = true;
  else
    tweens_.push_back(std::move(tween));
  return handle;
}

size_t TweenEngine::runningCount() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [this](auto& t) { return !dead(*t); }));
}

// Easing applies to the distance along the whole path, so corners do not change the pace.
Vec2 TweenEngine::pointAt(const Tween& t, float eased) const {
  const float total = t.reach.back();
  if (total <= 0) return t.path.back();
  const float want = std::clamp(eased, 0.f, 1.f) * total;
  // The search starts at index 1 so that i - 1 exists. With reach 0, 5, 11 and eased 0.5, want is
  // 5.5, i is 2 and k is 0.5 / 6, a twelfth of the way along the second segment.
  const auto it = std::lower_bound(t.reach.begin() + 1, t.reach.end(), want);
  if (it == t.reach.end()) return t.path.back();
  const size_t i = static_cast<size_t>(it - t.reach.begin());
  const float segment = t.reach[i] - t.reach[i - 1];
  const float k = segment > 0 ? (want - t.reach[i - 1]) / segment : 1.f;
  return t.path[i - 1] + (t.path[i] - t.path[i - 1]) * k;
}

void TweenEngine::step(float dt) {
  // Callbacks may start tweens, which append beyond n; each Tween has its own allocation, so t
  // stays valid when the vector grows.
  const size_t n = tweens_.size();
  bool finishedAny = false;
  for (size_t i = 0; i < n; ++i) {
    Tween& t = *tweens_[i];
    if (dead(t)) {
      t.state->cancelled = true;
      finishedAny = true;
      continue;
    }
    t.elapsed += dt;
    const bool last = t.duration <= 0 || t.elapsed >= t.duration;
    const float progress = last ? 1.f : t.elapsed / t.duration;
    const float eased = applyEase(t.ease, progress);
    if (t.mover) {
      t.mover->setPosition(last ? t.path.back() : pointAt(t, eased));
    } else if (t.onUpdate) {
      const float v = last ? t.to : t.from + (t.to - t.from) * eased;
      guarded("tween update", [&] { t.onUpdate(v); });
    }
    if (!last) continue;
    finishedAny = true;
    // The update just run may have cancelled the handle or destroyed the owner, which forfeits the
    // completion.
    if (dead(t)) {
      t.state->cancelled = true;
      continue;
    }
    t.state->done = true;
    if (t.onComplete) guarded("tween completion", t.onComplete);
  }
  if (finishedAny)
    std::erase_if(tweens_, [](auto& t) { return t->state->cancelled || t->state->done; });
}

void TweenEngine::clear() {
  for (auto& t : tweens_) t->state->cancelled = true;
  tweens_.clear();
}

// Goes by each owner's own flag, not by the list passed in, so owners must be marked destroyed and
// still be readable at this point.
void TweenEngine::objectsDying(const std::vector<SceneNode*>&) {
  std::erase_if(tweens_, [](auto& t) {
    if (!t->owner || !t->owner->isDestroyed()) return false;
    t->state->cancelled = true;
    return true;
  });
}

}  // namespace zx
