// The controllers created with the first screen and kept across screens: the online manager,
// the connection-lost dialog and the social controller with its two dialogs. Made again by the
// login screen after a user switch removed them.
#include "game/menu/back_key_actions.h"
#include "game/menu/facebook_manager.h"
#include "game/online/connection_lost_controller.h"
#include "game/online/online_manager.h"
#include "game/scenes/economy_windows.h"
#include "game/online/reconnect_window_controller.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/online_widgets.h"
#include "game/scenes/screens.h"
#include "game/session/game_manager.h"

namespace zx::scenes {

namespace {

using menu::FacebookManager;
using online::ConnectionLostController;
using online::OnlineManager;
using namespace online_ui;

// One kept root carries both controllers and all three windows, so the windows survive a screen
// change along with the code that shows them. Only the window layers are switched off; the root
// stays on, and with it the controllers.
void makeConnectionLost(Device& device) {
  auto& root = device.scene().create(ConnectionLostController::ObjectName);
  root.keepAcrossScreens();
  root.setSize(kCanvas);
  auto& controller = root.add<ConnectionLostController>();
  auto& panel = dialog(root, "ConnectionLostDialog", "Connection lost", 900);
  label(panel, "Text", "Cannot reach the game server. Check your connection.", {0, 150}, {860, 200},
        44);
  // Looks the controller up through Instance instead of capturing the local reference, as the
  // login screen's handlers do.
  auto call = [](void (ConnectionLostController::*op)()) {
    return callOn<ConnectionLostController>(&ConnectionLostController::Instance, op);
  };
  button(panel, "ConnectionLostRetry", "button_menu", "TRY AGAIN", {0, -50}, {600, 140},
         call(&ConnectionLostController::Retry));
  button(panel, "ConnectionLostOffline", "button_guest", "PLAY OFFLINE", {0, -210}, {600, 140},
         call(&ConnectionLostController::OfflineMode));
  button(panel, "ConnectionLostQuit", "button_no", "QUIT", {0, -360}, {320, 120},
         call(&ConnectionLostController::closeApp));
  // The controller gets the outer layer, not the panel, so showing or hiding it covers the whole
  // dialog.
  SceneObject* canvas = panel.parent();
  canvas->setActive(false);
  controller.canvas = canvas;

  // What became of a match that lost its connection, before the login screen takes over.
  auto& matchLost = dialog(root, "MatchConnectionLostDialog", "Connection lost", 860);
  // Left blank because the message depends on the match; the controller writes it through this
  // pointer. The box is 440 high around 60, so it ends at -160, and the OK button begins at -230.
  controller.matchLostText = &label(matchLost, "Text", "", {0, 60}, {860, 440}, 42);
  button(matchLost, "MatchConnectionLostOk", "button_menu", "OK", {0, -300}, {400, 140},
         call(&ConnectionLostController::closeMatchLost));
  controller.matchLostCanvas = matchLost.parent();
  matchLost.parent()->setActive(false);

  // Shown while a retry logs in again.
  auto& reconnecting = dialog(root, "ReconnectingWindow", "Reconnecting", 520);
  picture(reconnecting, "Spinner", "loading_spinner", {0, -40}, {160, 160});
  // A second controller on the same root, given only its own window, so the reconnecting notice
  // can be switched independently of the two dialogs above.
  auto& windowController = root.add<online::ReconnectWindowController>();
  windowController.window = reconnecting.parent();
  reconnecting.parent()->setActive(false);
}

// Builds the root, its controller and both dialogs in one go. The caller must have checked that no
// FacebookManager exists, because nothing here does.
void makeFacebookManager(Device& device) {
  auto& root = device.scene().create(FacebookManager::ObjectName);
  root.keepAcrossScreens();
  root.setSize(kCanvas);
  auto& fb = root.add<FacebookManager>();
  auto call = [](void (FacebookManager::*op)()) {
    return callOn<FacebookManager>(&FacebookManager::Instance, op);
  };

  auto& names = dialog(root, "LoginNameDialog", "Your name", 800);
  fb.nameInput = &field(names, "LoginName", "Name", {0, 90});
  fb.nameInput->object().add<FocusWhenShown>();
  // The warning has fixed text and is shown or hidden as an object. It starts hidden so that it
  // does not greet a player who has not yet pressed LOG IN.
  Text& missing = label(names, "NameMissing", "Type a name first", {0, -20}, {800, 70}, 38);
  missing.color = Color::rgb(0xFF8A80);
  missing.object().setActive(false);
  fb.nameMissingText = &missing;
  button(names, "LoginNameButton", "button_social", "LOG IN", {0, -190}, {600, 140},
         call(&FacebookManager::submitLoginName));
  button(names, "LoginNameClose", "button_exit", "", {405, 290}, {110, 110},
         call(&FacebookManager::cancelLoginName));
  // A tap beside the panel closes it; the panel itself takes its taps.
  names.add<Button>();
  names.parent()->add<Button>().addClickHandler(call(&FacebookManager::cancelLoginName));
  // The close button, a tap beside the panel and the back key all end in cancelLoginName, so
  // whatever a cancelled login has to undo belongs in that one method.
  names.parent()->add<menu::CloseOnBack>().close = call(&FacebookManager::cancelLoginName);
  fb.nameDialog = names.parent();
  names.parent()->setActive(false);

  auto& takeOver = dialog(root, "TakeOverDialog", "Account already linked", 1000);
  label(takeOver, "Text",
        "This social account belongs to another player account. Move it here? The other account "
        "can then no longer be opened with it.",
        {0, 130}, {860, 360}, 40);
  // Makes one handler per answer. The bool is copied into the handler when the button is built,
  // while the manager is looked up at the press and a missing one is passed over.
  auto answer = [](bool takeOver) {
    return [takeOver] {
      if (auto* fb = FacebookManager::Instance(currentDevice())) fb->answerTakeOver(takeOver);
    };
  };
  button(takeOver, "TakeOverYes", "button_yes", "MOVE", {-180, -250}, {320, 130}, answer(true));
  button(takeOver, "TakeOverNo", "button_no", "KEEP", {180, -250}, {320, 130}, answer(false));
  fb.takeOverDialog = takeOver.parent();
  // The back key counts as KEEP: it presses TakeOverNo, which calls answerTakeOver(false), so
  // leaving the question never moves the account. The string must match the button's name above.
  // No tap beside the panel is wired here, unlike the name dialog.
  menu::pressOnBack(*takeOver.parent(), {"TakeOverNo"});
  takeOver.parent()->setActive(false);
}

}  // namespace

// Can be called again at any time: the online manager and the connection-lost controller are each
// checked separately, so only a missing one is made. It leaves out the social controller, which
// only ensureLongLivedControllers adds.
void ensureOnlineControllers(Device& device) {
  if (!OnlineManager::Instance(device)) {
    auto& root = device.scene().create(OnlineManager::ObjectName);
    // Without this the manager would go away with the screen that happened to create it.
    root.keepAcrossScreens();
    root.add<OnlineManager>();
  }
  if (!ConnectionLostController::Instance(device)) makeConnectionLost(device);
  ensureAdsManager(device);
}

void ensureLongLivedControllers(Device& device) {
  ensureOnlineControllers(device);
  if (!FacebookManager::Instance(device)) makeFacebookManager(device);
  // One field stands for the whole set of friends dialogs. It has to read as empty once they are
  // gone, or they are not built again.
  if (!GameManager::Instance().invitationDialog) makeFriendsDialogs(device);
}

}  // namespace zx::scenes
