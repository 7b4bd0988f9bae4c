// The controllers created with the first screen and kept across screens: the online manager,
// the connection-lost dialog and the social controller with its two dialogs. Made again by the
// login screen after a user switch removed them.
#include "game/menu/facebook_manager.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/online_manager.h"
#include "game/scenes/economy_windows.h"
#include "game/scenes/online_widgets.h"
#include "game/scenes/screens.h"

namespace zx::scenes {

namespace {

using menu::FacebookManager;
using online::ConnectionLostController;
using online::OnlineManager;
using namespace online_ui;

// The controller sits on the root while the dialog is built beneath it. Only the dialog is
// switched off at the end, so the root that carries the controller stays active while nothing is
// on show.
void makeConnectionLost(Device& device) {
  auto& root = device.scene().create(ConnectionLostController::ObjectName);
  root.keepAcrossScreens();
  root.setSize(kCanvas);
  auto& controller = root.add<ConnectionLostController>();
  auto& panel = dialog(root, "ConnectionLostDialog", "Connection lost", 900);
  label(panel, "Text", "Cannot reach the game server. Check your connection.", {0, 150}, {860, 200},
        44);
  // Handlers are made from the Instance lookup and a member pointer, not from the `controller`
  // reference above, so no button holds on to this particular object.
  auto call = [](void (ConnectionLostController::*op)()) {
    return callOn<ConnectionLostController>(&ConnectionLostController::Instance, op);
  };
  button(panel, "ConnectionLostRetry", "button_menu", "TRY AGAIN", {0, -50}, {600, 140},
         call(&ConnectionLostController::Retry));
  button(panel, "ConnectionLostOffline", "button_guest", "PLAY OFFLINE", {0, -210}, {600, 140},
         call(&ConnectionLostController::OfflineMode));
  button(panel, "ConnectionLostQuit", "button_no", "QUIT", {0, -360}, {320, 120},
         call(&ConnectionLostController::closeApp));
  // dialog() returns the inner panel. Its parent is the whole layer, so that is what gets hidden
  // and what the controller receives as its canvas.
  SceneObject* canvas = panel.parent();
  canvas->setActive(false);
  controller.canvas = canvas;
}

// Both dialogs hang under the manager's own root and start hidden. The manager gets the parent of
// each panel, so showing or hiding one acts on the whole layer and not just its panel.
void makeFacebookManager(Device& device) {
  auto& root = device.scene().create(FacebookManager::ObjectName);
  root.keepAcrossScreens();
  root.setSize(kCanvas);
  auto& fb = root.add<FacebookManager>();
  auto call = [](void (FacebookManager::*op)()) {
    return callOn<FacebookManager>(&FacebookManager::Instance, op);
  };

  auto& names = dialog(root, "LoginNameDialog", "Your name", 800);
  fb.nameInput = &field(names, "LoginName", "Name", {0, 60});
  button(names, "LoginNameButton", "button_social", "LOG IN", {0, -160}, {600, 140},
         call(&FacebookManager::submitLoginName));
  fb.nameDialog = names.parent();
  names.parent()->setActive(false);

  auto& takeOver = dialog(root, "TakeOverDialog", "Account already linked", 1000);
  label(takeOver, "Text",
        "This social account belongs to another player account. Move it here? The other account "
        "can then no longer be opened with it.",
        {0, 130}, {860, 360}, 40);
  // Makes one handler per answer: answer(true) gives a closure that calls answerTakeOver(true).
  // The bool is copied into the closure, and inside this lambda its name hides the dialog
  // reference `takeOver`. The manager is looked up on the current device at the press, and without
  // one the press does nothing.
  auto answer = [](bool takeOver) {
    return [takeOver] {
      if (auto* fb = FacebookManager::Instance(currentDevice())) fb->answerTakeOver(takeOver);
    };
  };
  button(takeOver, "TakeOverYes", "button_yes", "MOVE", {-180, -250}, {320, 130}, answer(true));
  button(takeOver, "TakeOverNo", "button_no", "KEEP", {180, -250}, {320, 130}, answer(false));
  fb.takeOverDialog = takeOver.parent();
  takeOver.parent()->setActive(false);
}

}  // namespace

// Can be called repeatedly: the online manager and the connection dialog are each made only when
// their Instance lookup finds none. ensureAdsManager is called every time, without a check here.
void ensureOnlineControllers(Device& device) {
  if (!OnlineManager::Instance(device)) {
    auto& root = device.scene().create(OnlineManager::ObjectName);
    root.keepAcrossScreens();
    root.add<OnlineManager>();
  }
  if (!ConnectionLostController::Instance(device)) makeConnectionLost(device);
  ensureAdsManager(device);
}

// Adds the social controller to the online set. A caller that needs no social dialogs can use
// ensureOnlineControllers alone.
void ensureLongLivedControllers(Device& device) {
  ensureOnlineControllers(device);
  if (!FacebookManager::Instance(device)) makeFacebookManager(device);
}

}  // namespace zx::scenes
