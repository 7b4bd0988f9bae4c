#pragma once
// Small helpers the friends dialogs share: showing a dialog over whatever screen is up, and
// writing a text.

#include <string>

#include "platform/engine.h"

namespace zx::friends {

// Shows `dialog` and, when it hangs on a root kept across screens, raises that root above the
// current screen.
inline void showOnTop(const Ref<SceneObject>& dialog) {
  SceneObject* d = dialog.get();
  if (!d) return;
  d->setActive(true);
  SceneObject* root = d;
  while (root->parent()) root = root->parent();
  root->setAsLastSibling();
}
inline void hide(const Ref<SceneObject>& o) {
  if (o) o->setActive(false);
}
inline void setText(const Ref<Text>& t, std::string text) {
  if (t) t->text = std::move(text);
}

}  // namespace zx::friends
