/*
 * Drives a window's scale from its animator. Showing starts one state and hiding another, while
 * applyScale() derives the size each update from the time spent in the current state. The window
 * is deactivated only when the hide state completes, or at once if there is none.
 */
#include "game/menu/window_transition_controller.h"

#include <algorithm>

namespace zx::menu {

namespace {
constexpr float kSmallest = 0.85f;
}

void WindowTransitionController::onEnable() {
  hiding_ = false;
  if (auto* a = object().get<Animator>()) a->play(ShowState);
  applyScale();
}

void WindowTransitionController::HideScreen() {
  auto* a = object().get<Animator>();
  const Animator::State* state = a ? a->findState(HideState) : nullptr;
  if (!state) return HideWindow();
  hiding_ = true;
  Ref<WindowTransitionController> self = this;
  a->play(HideState, [self] {
    if (self) self->HideWindow();
  });
}

void WindowTransitionController::HideWindow() {
  hiding_ = false;
  object().setActive(false);
}

void WindowTransitionController::onUpdate(float) { applyScale(); }

void WindowTransitionController::applyScale() {
  auto* a = object().get<Animator>();
  const Animator::State* state = a ? a->findState(a->currentState()) : nullptr;
  float k = 1;
  // Without a state of positive length the scale stays 1, which also avoids dividing by zero.
  if (state && state->length > 0) {
    const float t = std::clamp(a->stateTime() / state->length, 0.f, 1.f);
    // Fast at first, then slowing: halfway, t = 0.5 gives 0.75, so a showing window is at 0.9625
    // and a hiding one at 0.8875.
    const float eased = 1 - (1 - t) * (1 - t);
    k = a->currentState() == HideState ? 1 - (1 - kSmallest) * eased
                                       : kSmallest + (1 - kSmallest) * eased;
  }
  SceneObject* target = panel ? panel.get() : &object();
  target->setScale({k, k});
}

}  // namespace zx::menu
