// Out-of-line members of Component and Animator that need the engine behind them.
#include <spdlog/spdlog.h>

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
  current_ = std::string(state);
  startedAt_ = device().time().time();
  const State* found = findState(state);
  if (!found) {
    spdlog::warn("animator on '{}' has no state '{}'", object().name(), state);
    return;
  }
  if (onEnd && !found->loop)
    pendingEnd_ = device().scheduler().after(found->length, std::move(onEnd), &object());
}

float Animator::stateTime() const {
  return static_cast<float>(device().time().time() - startedAt_);
}

const Animator::State* Animator::findState(std::string_view name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace zx
