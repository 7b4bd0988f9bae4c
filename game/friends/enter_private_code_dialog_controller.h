#pragma once
// The dialog that joins a private room by its eight-digit code. The join button is usable only
// for a code of eight digits, so nothing of another form is ever asked for. Once in the room its
// own stake ("pc") counts: too few coins leave it again with the message dialog.

#include "platform/engine.h"
#include "platform/room.h"

namespace zx::friends {

class EnterPrivateCodeDialogController : public Component, public RoomListener {
 public:
  static constexpr const char* HintText = "The code has eight digits.";

  // Set in the layout.
  Ref<SceneObject> dialog;
  Ref<TextInput> inputField;
  Ref<SceneObject> confirmationText;  // the hint while the code is not eight digits
  Ref<Button> joinButton;
  Ref<SceneObject> GameConfiguration;  // the table selection, hidden while the search runs
  Ref<SceneObject> failedDialog;

  // The device's dialog, or null.
  static EnterPrivateCodeDialogController* Instance(Device& device = currentDevice());

  // Opens the dialog empty, the join button unusable.
  void open();
  void close();
  void onValueChanged();
  void JoinByRoomID();
  void closeFailedDialog();

  void onCreate() override;
  void onDestroy() override;
  void onJoinedRoom() override;
  void onJoinRoomFailed(RoomError error, const std::string& message) override;

 private:
  bool joining_ = false;
};

}  // namespace zx::friends
