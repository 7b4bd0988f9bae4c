// Out-of-line members of Component and Animator that need the engine behind them.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene_graph.h"
#include "engine/scene_node.h"
#include "platform/engine.h"

namespace zx {

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (auto* node = dynamic_cast<SceneNode*>(object_))
    node->graph().applyComponentState(*node, *this);
}

// Most components never override onUpdate; reaching this no-op tells the engine to leave the
// component out of the per-frame updates from now on.
void Component::onUpdate(float /*dt*/) {
  if (auto* node = dynamic_cast<SceneNode*>(object_)) node->graph().baseUpdateReached(*this);
}

void Animator::play(std::string_view state, std::function<void()> onEnd) {
  pendingEnd_.cancel();
  pendingEnd_ = {};
  onEnd_ = nullptr;
  current_ = std::string(state);
  startedAt_ = device().time().time();
  playedBefore_ = 0;
  const State* found = findState(state);
  if (!found) {
    spdlog::warn("animator on '{}' has no state '{}'", object().name(), state);
    return;
  }
  if (onEnd && !found->loop) {
    onEnd_ = std::move(onEnd);
    scheduleEnd();
  }
}

void Animator::scheduleEnd() {
  pendingEnd_.cancel();
  pendingEnd_ = {};
  const State* found = findState(current_);
  if (!onEnd_ || !found || speed_ <= 0) return;
  const float left = std::max(0.f, found->length - stateTime()) / speed_;
  pendingEnd_ = device().scheduler().after(
      left,
      [this] {
        auto end = std::move(onEnd_);
        onEnd_ = nullptr;
        if (end) end();
      },
      &object());
}

float Animator::stateTime() const {
  return playedBefore_ + static_cast<float>(device().time().time() - startedAt_) * speed_;
}

void Animator::setSpeed(float speed) {
  if (!current_.empty()) {
    playedBefore_ = stateTime();
    startedAt_ = device().time().time();
  }
  speed_ = std::max(0.f, speed);
  if (onEnd_) scheduleEnd();
}

const Animator::State* Animator::findState(std::string_view name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace zx
