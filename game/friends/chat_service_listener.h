#pragma once
// The private-room invitation dialog: a friend invites this player into their private room over
// the chat service. Accepting leaves any room this device is in, then joins the friend's room
// when the coins cover its stake. Nothing about the table changes before the player accepts.
// Lives on the long-lived invitation dialog object.

#include <functional>
#include <string>

#include "game/online/invitation_message.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace zx::friends {

class ChatServiceListener : public Component, public RoomListener {
 public:
  static constexpr const char* InvitedText = " invites you to a private room.";
  static constexpr const char* NotEnoughCoinsText = "You do not have enough coins for this table.";
  static constexpr const char* JoinFailedText = "Could not join the private room.";

  // Set in the layout.
  Ref<SceneObject> dialog;
  Ref<Text> text;
  Ref<Text> payoutCoinsText;
  Ref<SceneObject> okButton, rejectButton, acceptButton;
  // The menu's message dialog is used when there is one; else this one.
  Ref<SceneObject> messageDialog;
  Ref<Text> messageText;

  std::string senderID;
  std::string roomName;
  std::string type;
  int payoutCoins = 0;  // the stake the invitation names; the table's only after accepting
  bool leftRoom = false;
  bool joinedOnce = false;

  // The device's dialog, or null.
  static ChatServiceListener* Instance(Device& device = currentDevice());

  // A checked invitation from chat user `id`; dropped while private-room requests are off or
  // another invitation is on screen.
  void showInvitationDialog(int type, const std::string& name, const std::string& id,
                            const std::string& room, int stake);
  // The dialog's buttons: "accepted" joins, anything else only closes.
  void hideDialog(const std::string& a);
  // The message dialog's button.
  void closeMessage();
  // Shown with the menu's message dialog when there is one, else with this one's.
  void showMessage(const std::string& message);
  // Leaves the joined room, closes the match-finding screen and says why.
  void leaveForMessage(const std::string& message);
  // Whether an invitation is on screen.
  bool showing() const;

  void onCreate() override;
  void onDestroy() override;
  void onConnectedToMaster() override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(RoomError error, const std::string& message) override;

 private:
  void join();
  RoomClient* rooms();
  bool joining_ = false;
};

}  // namespace zx::friends
