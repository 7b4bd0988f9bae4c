#pragma once
// Null-safe writes to scene references that a screen may not have wired (a headless layout, a
// window still being built).

#include <string>

#include "platform/engine.h"

namespace zx {

inline void setShown(SceneObject* object, bool shown) {
  if (object) object->setActive(shown);
}
inline void setText(Text* text, const std::string& value) {
  if (text) text->text = value;
}

}  // namespace zx
