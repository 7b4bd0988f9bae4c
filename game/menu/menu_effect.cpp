/*
 * Hides the object's Image at creation and starts it from a random timer, so that sparkles created
 * together do not run in step.
 */
#include "game/menu/menu_effect.h"

namespace zx::menu {

void MenuEffect::onCreate() {
  if (auto* image = object().get<Image>()) image->setEnabled(false);
  after(device().random().range(0.f, 1.f), [this] { start(); });
}

void MenuEffect::start() {
  if (auto* image = object().get<Image>()) image->setEnabled(true);
  if (auto* a = object().get<Animator>()) {
    a->setSpeed(device().random().range(0.1f, 0.3f));
    a->play(State);
  }
}

}  // namespace zx::menu
