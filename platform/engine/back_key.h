#pragma once
// The back key (Escape on desktop). Screens that want it add a BackKeyListener; the input
// router offers the key to the listeners active in the scene, the one drawn last (on top)
// first, until one takes it. When none does, the application quits.

#include "platform/engine/component.h"

namespace zx {

class BackKeyListener : public Component {
 public:
  // The input router on the back key. True when the key was used here.
  virtual bool onBackKey() = 0;
};

}  // namespace zx
