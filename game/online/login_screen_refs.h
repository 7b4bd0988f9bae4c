#pragma once
// The login screen's objects that the long-lived login controllers drive. The screen's layout
// fills them when it is built (one set per device); each turns null when the screen goes.

#include <string>

#include "platform/engine.h"

namespace zx::online {

struct LoginScreenRefs {
  Ref<SceneObject> splashCanvas, loginCanvas;
  Ref<SceneObject> idLoginDialog, idRegisterDialog, forgetPasswordDialog, resetCodeDialog;
  Ref<Button> facebookLoginButton, guestLoginButton;
  Ref<Text> facebookCoinsText, guestCoinsText;

  Ref<TextInput> loginEmail, loginPassword;
  Ref<Text> loginInvalidEmailorPassword;
  Ref<TextInput> regiterEmail, registerPassword, registerNickname;
  Ref<Text> registerInvalidInput;
  Ref<TextInput> resetPasswordEmail;
  Ref<Text> resetPasswordInformationText;
  // After the recovery mail: the code from it and the new password.
  Ref<TextInput> resetCode, resetNewPassword;
  Ref<Text> resetCodeInformationText;

  static LoginScreenRefs& of(Device& device) { return device.slot<LoginScreenRefs>(); }
};

// Small null-safe setters for referenced objects.
inline void show(const Ref<SceneObject>& object, bool visible) {
  if (object) object->setActive(visible);
}
inline void showText(const Ref<Text>& text, const std::string& value) {
  if (!text) return;
  text->text = value;
  text->object().setActive(true);
}
inline void hideText(const Ref<Text>& text) {
  if (text) text->object().setActive(false);
}
inline std::string textOf(const Ref<TextInput>& input) {
  return input ? input->text : std::string();
}
inline void clear(const Ref<TextInput>& input) {
  if (input) input->text.clear();
}

}  // namespace zx::online
