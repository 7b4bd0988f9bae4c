/*
 * Keeps one live dialog holder in a slot of the device: the first to be created enters itself, and
 * a later one destroys its own object while the first lives.
 */
#include "game/menu/dialog_gui_controller.h"

namespace zx::menu {

namespace {
struct DialogHolderSlot {
  Ref<DialogGUIController> live;
};
}  // namespace

DialogGUIController* DialogGUIController::instance(Device& device) {
  return device.slot<DialogHolderSlot>().live.get();
}

void DialogGUIController::onCreate() {
  auto& slot = device().slot<DialogHolderSlot>();
  if (slot.live && slot.live.get() != this) {
    object().destroy();
    return;
  }
  slot.live = this;
  if (!object().parent()) object().keepAcrossScreens();
}

}  // namespace zx::menu
