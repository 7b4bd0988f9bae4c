#pragma once
// The main menu ("MenuScene"): the start steps and counters (sound, the social link button, the
// interstitial and the rating prompt), the ways to a table (the configuration screen, the table
// list, the game against the computer), the nickname change, the user switch, the rewarded
// video for coins and the back key. The screen builder sets the references.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace zx::menu {

class InitMenuScript : public Component {
 public:
  static constexpr int WATCH_AD_COINS = 200;
  static constexpr const char* ScreenshotFile = "TestScreenshot.png";

  // Set by the layout.
  Ref<SceneObject> rateWindow;
  Ref<Text> FacebookLinkReward;
  Ref<SceneObject> FacebookLinkButton;
  Ref<Text> playerName;
  Ref<Image> playerAvatar;
  Ref<SceneObject> changeDialog;
  Ref<TextInput> inputNewName;
  Ref<Text> tooShortText;
  Ref<SceneObject> menuCanvas, tablesCanvas, gameTitle;
  Ref<SceneObject> TheMillButton;
  Ref<SceneObject> GameConfigurationScreen;
  Ref<SceneObject> FourPlayerMenuButton;
  Ref<SceneObject> coinsText, coinsTextShop, coinsTab;
  Ref<SceneObject> dialog;
  Ref<Text> dialogText;
  Ref<SceneObject> matchPlayer, backButtonMatchPlayers, MatchPlayersCanvas;
  Ref<SceneObject> settingsWindow, playerInfoWindow, editProfileWindow;
  // The windows the back key closes, in the order it looks at them (the topmost first).
  std::vector<Ref<SceneObject>> windowsClosedByBack;
  Ref<SceneObject> quitQuestion;  // asked by the back key on the bare menu

  // The device's menu, or null when the menu is not the current screen.
  static InitMenuScript* Instance(Device& device = currentDevice());

  // Table choice.
  void ShowGameConfiguration(int index);
  void showSelectTableScene(bool challengeFriend);
  void backToMenuFromTableSelect();
  void playOffline();
  void OfflineMode();
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumer, int fee);
  void setTableNumber();

  // The rating prompt: accept opens the store page (the game keeps running); later closes it.
  void QuitApp();
  void closeRateWindow();

  // Social, friends, wheel, shop, settings, profile.
  void LinkToFacebook();
  void showFacebookFriends();
  void openFortuneWheel();
  void openShop();
  void openSettings();
  void openProfile();

  // Nickname.
  void showChangeDialog();
  void closeChangeDialog();
  void changeUserName();

  // Logs out and returns to the login screen. A guest account stays reachable: the device
  // identifier it is found by is kept.
  void switchUser();

  // Rewarded video for coins.
  void ShowRewardedAd();
  void ShowRewardedVideo();
  void OnCompleteRewardedAdToEarnCoins();

  // The message dialog (not enough coins, a failed update), and its OK button.
  void showMessage(const std::string& text);
  void closeMessage();
  // GameManager::menuMessage, once, when there is one.
  void showPendingMessage();

  void TakeScreenshot();

  // The back key on the menu: closes the topmost open window; false when none was open (the
  // caller then quits).
  bool goBack();

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  void runStartSteps();
  void shareReferences();
  void sendNewName(const std::string& name);
  int gamerestart = 0;
};

// The message shown when the coins do not cover a stake or a price.
inline constexpr const char* kNotEnoughCoinsMessage =
    "Not enough coins. Spin the wheel or watch a video to get more.";

}  // namespace zx::menu
