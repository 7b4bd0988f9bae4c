#include "engine/scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/guard.h"

namespace zx {
namespace {
// Frame times add up in float steps; a call due "at 1 s" must not slip a frame for 1e-7 s.
constexpr double kDueSlack = 1e-6;

double saneDelay(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }
}  // namespace

EngineScheduler::EngineScheduler(const Time& time) : time_(time) {
  heap_.reserve(256);
  due_.reserve(64);
}

CallHandle EngineScheduler::after(float seconds, std::function<void()> fn,
                                  const SceneObject* owner) {
  return push(saneDelay(seconds), 0, std::move(fn), owner);
}

CallHandle EngineScheduler::every(float firstDelay, float interval, std::function<void()> fn,
                                  const SceneObject* owner) {
  // A zero interval would mean "every frame"; keep it positive so the heap always moves on.
  return push(saneDelay(firstDelay), std::max(saneDelay(interval), 1e-6), std::move(fn), owner);
}

CallHandle EngineScheduler::push(double delay, double interval, std::function<void()> fn,
                                 const SceneObject* owner) {
  auto state = std::make_shared<CallHandle::State>();
  if (!fn || (owner && owner->isDestroyed())) {
    state->cancelled = true;
    return CallHandle(state);
  }
  // Calls cancelled by handle stay in the heap until due; sweep them out before they pile up
  // (a timer re-armed every frame would otherwise leave a trail of dead entries).
  if (heap_.size() >= sweepAt_) {
    dropWhere([this](const Call& c) { return dead(c); });
    sweepAt_ = std::max<size_t>(256, heap_.size() * 2);
  }
  heap_.push_back(Call{time_.time() + delay, nextSeq_++, interval, std::move(fn), state, owner});
  std::push_heap(heap_.begin(), heap_.end(), later);
  return CallHandle(std::move(state));
}

void EngineScheduler::cancelAll(const SceneObject* owner) {
  if (!owner) return;
  dropWhere([owner](const Call& c) { return c.owner == owner; });
}

size_t EngineScheduler::pendingCount() const {
  return static_cast<size_t>(
      std::count_if(heap_.begin(), heap_.end(), [this](const Call& c) { return !dead(c); }));
}

void EngineScheduler::runDue() {
  const double now = time_.time();
  while (!heap_.empty() && heap_.front().due <= now + kDueSlack) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    due_.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  for (Call& c : due_) {
    if (dead(c)) {
      c.state->cancelled = true;
      continue;
    }
    if (c.interval == 0) {
      c.state->done = true;
      guarded("timed call", c.fn);
      continue;
    }
    guarded("repeating call", c.fn);
    if (dead(c)) continue;
    // No catching up in bursts: a late repeat runs once, then keeps its rhythm.
    c.due = std::max(c.due + c.interval, now);
    c.seq = nextSeq_++;
    heap_.push_back(std::move(c));
    std::push_heap(heap_.begin(), heap_.end(), later);
  }
  due_.clear();
}

void EngineScheduler::clear() {
  for (auto& c : heap_) c.state->cancelled = true;
  heap_.clear();
  due_.clear();
}

void EngineScheduler::objectsDying(const std::vector<SceneNode*>&) {
  // Every dying object is flagged destroyed while still alive, so the owner check suffices.
  dropWhere([](const Call& c) { return c.owner && c.owner->isDestroyed(); });
}

void EngineScheduler::dropWhere(const std::function<bool(const Call&)>& pred) {
  const size_t before = heap_.size();
  std::erase_if(heap_, [&](const Call& c) {
    if (!pred(c)) return false;
    c.state->cancelled = true;
    return true;
  });
  if (heap_.size() != before) std::make_heap(heap_.begin(), heap_.end(), later);
}

}  // namespace zx
