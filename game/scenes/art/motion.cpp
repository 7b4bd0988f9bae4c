/*
 * Shapes motion from a progress or time value, in stateless curves and one component that keeps
 * its own clock. The curves limit amount to 0..1 and settle on an exact rest value or end point
 * once the movement is over. In SparkBurst, burst() fills a pool of child objects and restarts the
 * clock, onUpdate() advances it and hides the pool at the end, and place() poses each spark from
 * progress alone.
 */
#include "game/scenes/art/motion.h"

#include <algorithm>
#include <cmath>

#include "game/scenes/art/canvas.h"

namespace zx::art::motion {

namespace {
float clamp01(float t) { return std::clamp(t, 0.f, 1.f); }
// 0 at both ends, 1 in the middle; exact at the ends, unlike a sine.
float bump(float t) { return 4 * t * (1 - t); }
}  // namespace

float hopLift(float t, float height, float amount) {
  return bump(clamp01(t)) * height * std::clamp(amount, 0.f, 1.f);
}

Vec2 flightPoint(Vec2 from, Vec2 to, float t, float amount) {
  t = clamp01(t);
  const Vec2 line = from + (to - from) * t;
  if (t >= 1) return to;
  const Vec2 d = to - from;
  const Vec2 side{-d.y, d.x};  // the distance turned a quarter, so a quarter of it bows the arc
  // Halfway from (0, 0) to (100, 0) the line gives (50, 0), side is (0, 100) and the bump is 1, so
  // the point is (50, 25) at full amount.
  return line + side * (0.25f * bump(t) * std::clamp(amount, 0.f, 1.f));
}

float flightSpin(float t, float amount) {
  t = clamp01(t);
  return t >= 1 ? 0.f : 360.f * t * std::clamp(amount, 0.f, 1.f);
}

float rattleAngle(float t, float length, float amount) {
  if (length <= 0 || t >= length || t <= 0) return 0;
  const float fade = 1 - t / length;
  return 18.f * fade * std::sin(t * 2 * kPi * 9) * std::clamp(amount, 0.f, 1.f);
}

Vec2 rattleOffset(float t, float length, float amount) {
  // The t <= 0 case matters here: the cosine starts at 1, so y would be 3.6 instead of 0.
  if (length <= 0 || t >= length || t <= 0) return {};
  const float fade = 1 - t / length, k = 6.f * fade * std::clamp(amount, 0.f, 1.f);
  return {k * std::sin(t * 2 * kPi * 7), k * 0.6f * std::cos(t * 2 * kPi * 11)};
}

void SparkBurst::burst() {
  if (amount <= 0 || sparks.empty()) return;
  // Later bursts reuse these children; the pool only grows, and each keeps the picture it was
  // created with.
  while (static_cast<int>(pieces_.size()) < count) {
    SceneObject& piece = object().createChild("Spark" + std::to_string(pieces_.size()));
    piece.setSize({44, 44});
    piece.add<Image>().picture = sparks[pieces_.size() % sparks.size()];
    pieces_.push_back(&piece);
  }
  elapsed_ = 0;
  running_ = true;
  object().setActive(true);
  object().setAsLastSibling();
  place(0);
}

void SparkBurst::onUpdate(float dt) {
  if (!running_) return;
  // The floor of 0.25 lets a running burst finish even if amount drops to 0 meanwhile.
  elapsed_ += dt * std::max(amount, 0.25f);
  const float progress = seconds > 0 ? elapsed_ / seconds : 1;
  if (progress >= 1) {
    running_ = false;
    for (auto* p : pieces_) p->setActive(false);
    return;
  }
  place(progress);
}

void SparkBurst::place(float progress) {
  // Out fast, then drifting down a little while they fade.
  const float out = 1 - (1 - progress) * (1 - progress);
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(pieces_.size()) + 0.3f;
    // Neighbours reach 0.7, 0.85 and 1 times the radius in turn, so the ring looks uneven.
    const float r = radius * out * (0.7f + 0.3f * static_cast<float>(i % 3) / 2);
    SceneObject* p = pieces_[i];
    p->setActive(true);
    p->setPosition({std::cos(a) * r, std::sin(a) * r - 60 * progress * progress});
    p->setRotation(200 * progress * (i % 2 ? 1 : -1));
    const float s = 0.6f + 0.8f * (1 - progress);
    p->setScale({s, s});
    if (auto* img = p->get<Image>()) img->tint.a = 1 - progress * progress;
  }
}

}  // namespace zx::art::motion
