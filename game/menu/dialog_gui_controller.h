#pragma once
// The holder of the dialogs shown over every screen: one per device, kept across screen loads;
// a second one destroys itself.

#include "platform/engine.h"

namespace zx::menu {

class DialogGUIController : public Component {
 public:
  Ref<SceneObject> Other;  // declared for the layout, not used

  // The device's holder, or null.
  static DialogGUIController* instance(Device& device = currentDevice());

  void onCreate() override;
};

}  // namespace zx::menu
