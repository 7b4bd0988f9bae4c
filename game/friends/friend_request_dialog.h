#pragma once
// The friend-request dialog: another player asked, during a match, to become this player's
// friend. Accepting adds the requester on the backend and says whether that worked. Lives on
// the long-lived invitation dialog object; installs itself as the match's invitation hook.
// Older notes call it `ChatServiceListener2`.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::friends {

class FriendRequestDialog : public Component {
 public:
  static constexpr const char* RequestText = " wants to add you to Friends";
  static constexpr const char* AddedText = " is now your friend";
  static constexpr const char* FailedText = "Could not add the friend. Try again later.";

  // Set in the layout.
  Ref<SceneObject> dialog;  // the request dialog
  Ref<Text> text;
  Ref<SceneObject> okButton, rejectButton, acceptButton;
  Ref<SceneObject> addedFriendWindow;
  Ref<Text> addedFriendText;

  std::string senderID;
  std::string roomName;
  std::string type;
  std::string friendID;  // backend id of the requester
  std::string friendName;

  // The device's dialog, or null.
  static FriendRequestDialog* Instance(Device& device = currentDevice());

  // The match screen on a friend request addressed to this player. While one is open the next
  // waits (one per requester) and shows when it closes.
  void showInvitationDialog(const std::string& name, const std::string& id,
                            const std::string& room = "");
  // The request dialog's accept button.
  void accept();
  // The request dialog's reject button (and accept, after sending).
  void hideDialog(const std::string& a = "");
  // The added-friend window's button.
  void closeAddedFriendWindow();

  void onCreate() override;
  void onDestroy() override;

 private:
  struct Waiting {
    std::string name, id, room;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace zx::friends
