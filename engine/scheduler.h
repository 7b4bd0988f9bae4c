#pragma once
// Timed calls on the device's scaled clock: a min-heap by due time, ties in scheduling order.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene_graph.h"
#include "platform/engine.h"

namespace zx {

class EngineScheduler final : public Scheduler, public SceneListener {
 public:
  explicit EngineScheduler(const Time& time);

  CallHandle after(float seconds, std::function<void()> fn,
                   const SceneObject* owner = nullptr) override;
  CallHandle every(float firstDelay, float interval, std::function<void()> fn,
                   const SceneObject* owner = nullptr) override;
  void cancelAll(const SceneObject* owner) override;
  size_t pendingCount() const override;
  size_t storedCount() const { return heap_.size(); }  // including cancelled, not yet swept

  // The frame's call step: runs what is due now. Calls scheduled while it runs wait for the
  // next frame, even with a zero delay.
  void runDue();
  void clear();

  void objectsDying(const std::vector<SceneNode*>& dying) override;

 private:
  struct Call {
    double due;
    uint64_t seq;
    double interval;  // 0: once
    std::function<void()> fn;
    std::shared_ptr<CallHandle::State> state;
    const SceneObject* owner;
  };
  static bool later(const Call& a, const Call& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
  CallHandle push(double delay, double interval, std::function<void()> fn,
                  const SceneObject* owner);
  void dropWhere(const std::function<bool(const Call&)>& pred);
  bool dead(const Call& c) const {
    return c.state->cancelled || (c.owner && c.owner->isDestroyed());
  }

  const Time& time_;
  std::vector<Call> heap_;
  std::vector<Call> due_;
  uint64_t nextSeq_ = 0;
  size_t sweepAt_ = 256;
};

}  // namespace zx
