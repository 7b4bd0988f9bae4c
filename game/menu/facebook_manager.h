#pragma once
// The link to the social network and the driver of the login screen's buttons and dialogs:
// starts the social client once per run, restores the last login by its stored type, logs in
// with the read permissions, asks for the name and the picture and then hands over to the
// online manager's social login or account link. One per device, kept across screens.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/social.h"

namespace zx::menu {

class FacebookManager : public Component {
 public:
  static constexpr const char* ObjectName = "FacebookManager";
  static const std::vector<std::string>& readPermissions();
  static constexpr const char* NameQuery = "me?fields=name";
  static constexpr const char* PictureQuery = "/me?fields=picture.width(200).height(200)";
  static constexpr const char* InvitableFriendsQuery =
      "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)";

  // The device's controller, or null.
  static FacebookManager* Instance(Device& device = currentDevice());

  // Kept with this object so they show over any screen: the name a development provider logs
  // in with, and the question before an identity is taken over from another account.
  Ref<SceneObject> nameDialog;
  Ref<TextInput> nameInput;
  Ref<SceneObject> takeOverDialog;
  // A social session was restored at start.
  bool LoggedIn = false;
  // Filled by the friends window: one call per invitable friend, in order.
  std::function<void(const std::string& name, const std::string& id, const std::string& pictureUrl)>
      AddFacebookFriend;

  void FBLoginWithoutLink();
  void FBLinkAccount();
  void FBLogin();
  void GuestLogin();
  void IDLoginButtonPressed();
  void showRegisterDialog();
  void showForgetPasswordDialog();
  void CloseLoginDialog();
  void CloseRegisterDialog();
  void CloseForgetPasswordDialog();
  void CloseResetCodeDialog();
  void showLoadingCanvas();
  // The table start: opens the match-finding screen and starts the public search.
  void startRandomGame();
  void getFacebookInvitableFriends();
  void destroy();

  // The name dialog's button: logs in with the typed name.
  void submitLoginName();
  // The name dialog's close button, a tap beside it and the back key: no login.
  void cancelLoginName();
  Ref<Text> nameMissingText;  // shown when LOG IN is pressed with no name
  // The take-over question's buttons.
  void answerTakeOver(bool takeOver);

  void onCreate() override;
  void onStart() override;

 private:
  void InitCallback();
  void OnGameHidden(bool isGameShown);
  void initSession();
  void logInToNetwork();
  void AuthCallback(const SocialLoginResult& result);
  // Both answers, the name and the picture address, before the backend login or link.
  void requestNameAndPicture();
  void handOver();
  void setLoginButtonsUsable(bool usable);
  SocialClient* social();

  std::function<void(bool)> takeOverAnswer_;
  bool restoreAtStart_ = true;
};

}  // namespace zx::menu
