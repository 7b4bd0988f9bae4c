// The dialogs that answer other players: a friend request (from a match) with the window that
// tells how it went, and a private-room invitation with its message dialog. One root kept across
// screens, raised above the current screen whenever a dialog shows.
//
// Pictures: dialog_dim, dialog_panel, button_yes, button_no, button_menu, coin, friend_request,
// private_invitation
#include "game/friends/challenge_sender.h"
#include "game/friends/chat_service_listener.h"
#include "game/friends/friend_request_dialog.h"
#include "game/friends/enter_private_code_dialog_controller.h"
#include "game/menu/back_key_actions.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/online_widgets.h"
#include "game/session/game_manager.h"

namespace zx::scenes {

namespace {

using friends::ChatServiceListener;
using friends::EnterPrivateCodeDialogController;
using friends::FriendRequestDialog;
using namespace online_ui;

// Makes a press handler from a controller's member function, with T deduced from the pointer. The
// controller is looked up at each press, not captured, so a button pressed after its controller is
// gone does nothing instead of following a stale pointer.
template <class T>
std::function<void()> on(void (T::*op)()) {
  return [op] {
    if (T* t = T::Instance(currentDevice())) (t->*op)();
  };
}
// The answer is copied into the handler, which outlives this call. The listener receives that
// word, so it can tell the three buttons apart although they share one function.
std::function<void()> hideInvitation(std::string how) {
  return [how] {
    if (auto* l = ChatServiceListener::Instance(currentDevice())) l->hideDialog(how);
  };
}

// Builds the question and its follow-up window, and hands the controller the objects it needs to
// fill, show and hide them. The controller must already be on the root.
void buildFriendRequest(SceneObject& root, FriendRequestDialog& requests) {
  auto& panel = dialog(root, "FriendRequestDialog", "Friend request", 760);
  picture(panel, "Icon", "friend_request", {0, 150}, {150, 150});
  requests.text = &label(panel, "Text", "", {0, -10}, {860, 150}, 44);
  requests.acceptButton = &button(panel, "FriendRequestAccept", "button_yes", "ACCEPT",
                                  {-180, -220}, {320, 130}, on(&FriendRequestDialog::accept))
                               .object();
  requests.rejectButton =
      &button(panel, "FriendRequestReject", "button_no", "NO", {180, -220}, {320, 130}, [] {
         if (auto* l = FriendRequestDialog::Instance(currentDevice())) l->hideDialog("");
       }).object();
  // OK takes the middle of the row that ACCEPT and NO share. It spans x -160 to 160 while ACCEPT
  // spans -340 to -20, so they would overlap if shown together; OK therefore starts hidden.
  requests.okButton =
      &button(panel, "FriendRequestOk", "button_menu", "OK", {0, -220}, {320, 130}, [] {
         if (auto* l = FriendRequestDialog::Instance(currentDevice())) l->hideDialog("");
       }).object();
  requests.okButton->setActive(false);
  // The panel is the inner part; its parent is what gets shown and hidden, so the controller is
  // given the parent.
  requests.dialog = panel.parent();
  // Both names are listed because NO and OK belong to different states of the same dialog, and the
  // back key needs a button in each.
  menu::pressOnBack(*panel.parent(), {"FriendRequestReject", "FriendRequestOk"});
  panel.parent()->setActive(false);

  auto& added = dialog(root, "FriendAddedWindow", "Friends", 600);
  requests.addedFriendText = &label(added, "Text", "", {0, 40}, {860, 180}, 44);
  button(added, "FriendAddedOk", "button_menu", "OK", {0, -170}, {320, 130},
         on(&FriendRequestDialog::closeAddedFriendWindow));
  requests.addedFriendWindow = added.parent();
  menu::pressOnBack(*added.parent(), {"FriendAddedOk"});
  added.parent()->setActive(false);
}

// Same scheme as the friend request: ACCEPT and NO as a pair, with a hidden OK in their place for
// the other state. The payout has its own label beside the coin, so the amount can change without
// touching the sentence above it.
void buildInvitation(SceneObject& root, ChatServiceListener& invitations) {
  auto& panel = dialog(root, "PrivateInvitationDialog", "Private table", 860);
  picture(panel, "Icon", "private_invitation", {0, 190}, {150, 150});
  invitations.text = &label(panel, "Text", "", {0, 30}, {860, 150}, 44);
  picture(panel, "Coin", "coin", {-110, -90}, {80, 80});
  invitations.payoutCoinsText = &label(panel, "PayoutCoins", "", {60, -90}, {300, 80}, 48);
  invitations.payoutCoinsText->bold = true;
  invitations.acceptButton = &button(panel, "InvitationAccept", "button_yes", "PLAY", {-180, -260},
                                     {320, 130}, hideInvitation("accepted"))
                                  .object();
  invitations.rejectButton = &button(panel, "InvitationReject", "button_no", "NO", {180, -260},
                                     {320, 130}, hideInvitation("rejected"))
                                  .object();
  invitations.okButton = &button(panel, "InvitationOk", "button_menu", "OK", {0, -260}, {320, 130},
                                 hideInvitation("ok"))
                              .object();
  invitations.okButton->setActive(false);
  invitations.dialog = panel.parent();
  menu::pressOnBack(*panel.parent(), {"InvitationReject", "InvitationOk"});
  panel.parent()->setActive(false);

  // Kept apart from the invitation because messages also come without one: the friends window
  // calls the listener's showMessage when the player's coins cover no offered stake.
  auto& message = dialog(root, "InvitationMessageDialog", "Private table", 600);
  invitations.messageText = &label(message, "Text", "", {0, 40}, {860, 180}, 44);
  button(message, "InvitationMessageOk", "button_menu", "OK", {0, -170}, {320, 130},
         on(&ChatServiceListener::closeMessage));
  invitations.messageDialog = message.parent();
  menu::pressOnBack(*message.parent(), {"InvitationMessageOk"});
  message.parent()->setActive(false);
}

// Adds its own controller to the root, unlike the two builders above, which receive theirs.
// openPrivateCodeDialog looks for this controller to decide whether the dialogs exist.
void buildCodeDialog(SceneObject& root) {
  auto& codes = root.add<EnterPrivateCodeDialogController>();
  auto& panel = dialog(root, "EnterPrivateCodeDialog", "Join by code", 820);
  label(panel, "Text", "Type the code your friend shared.", {0, 200}, {860, 100}, 42);
  TextInput& input = field(panel, "PrivateCodeField", "8 digits", {0, 60});
  // The placeholder names the same length, so the two have to change together.
  input.characterLimit = 8;
  input.addValueChangedHandler([](const std::string&) {
    if (auto* c = EnterPrivateCodeDialogController::Instance(currentDevice())) c->onValueChanged();
  });
  codes.inputField = &input;
  Text& hint = label(panel, "PrivateCodeHint", EnterPrivateCodeDialogController::HintText, {0, -50},
                     {860, 80}, 38);
  hint.color = Color::rgb(0xFFD166);
  codes.confirmationText = &hint.object();
  codes.joinButton = &button(panel, "PrivateCodeJoin", "button_yes", "JOIN", {-180, -230},
                             {320, 130}, on(&EnterPrivateCodeDialogController::JoinByRoomID));
  button(panel, "PrivateCodeClose", "button_no", "CLOSE", {180, -230}, {320, 130},
         on(&EnterPrivateCodeDialogController::close));
  codes.dialog = panel.parent();
  menu::pressOnBack(*panel.parent(), {"PrivateCodeClose"});
  panel.parent()->setActive(false);

  // A separate dialog with its own active state, so a failed join can be reported whether or not
  // the code dialog is still showing.
  auto& failed = dialog(root, "PrivateCodeFailedDialog", "Join by code", 600);
  label(failed, "Text", "There is no private table with that code.", {0, 40}, {860, 180}, 44);
  button(failed, "PrivateCodeFailedOk", "button_menu", "OK", {0, -170}, {320, 130},
         on(&EnterPrivateCodeDialogController::closeFailedDialog));
  codes.failedDialog = failed.parent();
  menu::pressOnBack(*failed.parent(), {"PrivateCodeFailedOk"});
  failed.parent()->setActive(false);
}

}  // namespace

void openPrivateCodeDialog(Device& device) {
  // Makes this device the current one for the calls below, as code here reaches its controllers
  // through currentDevice().
  DeviceScope scope(device);
  // A missing code controller stands for the whole set being missing, so all the dialogs are made,
  // not just this one. The second lookup is needed because makeFriendsDialogs returns nothing.
  if (!friends::EnterPrivateCodeDialogController::Instance(device)) makeFriendsDialogs(device);
  if (auto* c = friends::EnterPrivateCodeDialogController::Instance(device)) c->open();
}

// Makes a new root on each call without looking for an old one, so callers check first, as
// openPrivateCodeDialog does. The controllers go on the root before the builders run, because the
// builders store widgets in them. They share the root's lifetime: keeping it across screens keeps
// the controllers and their dialogs together.
void makeFriendsDialogs(Device& device) {
  auto& root = device.scene().create("InvitationDialog");
  root.keepAcrossScreens();
  root.setSize(kCanvas);
  auto& requests = root.add<FriendRequestDialog>();
  auto& invitations = root.add<ChatServiceListener>();
  root.add<friends::ChallengeSender>();
  buildFriendRequest(root, requests);
  buildInvitation(root, invitations);
  buildCodeDialog(root);
}

}  // namespace zx::scenes
