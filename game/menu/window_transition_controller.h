#pragma once
// A window's show and hide transitions: "ShowScreen" plays each time the window is shown;
// HideScreen() plays "HideScreen" and hides the window when it has played.

#include "platform/engine.h"

namespace zx::menu {

class WindowTransitionController : public Component {
 public:
  static constexpr const char* ShowState = "ShowScreen";
  static constexpr const char* HideState = "HideScreen";

  // What grows and shrinks: the window's panel (the dimmed layer behind it stays), else the
  // window itself.
  Ref<SceneObject> panel;

  void HideScreen();
  // Hides the window at once (the end of the hide transition).
  void HideWindow();

  void onEnable() override;
  void onUpdate(float dt) override;

 private:
  // The transition grows the window from 0.85 to full size and shrinks it back.
  void applyScale();
  bool hiding_ = false;
};

}  // namespace zx::menu
