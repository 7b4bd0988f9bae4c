#pragma once
// Questions the automation asks of what is on the screen.

#include "platform/engine.h"

namespace zx::app {

inline bool visible(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }

}  // namespace zx::app
