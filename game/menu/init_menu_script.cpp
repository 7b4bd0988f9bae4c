/*
 * Runs the main menu: it registers the menu with GameManager, hands over the scene objects other
 * screens use, runs the start counters, and answers the buttons and the back key. A table choice
 * is left in GameManager (type, offlineMode, tableNumber, payoutCoins) before the next step is
 * started, so later steps read it there instead of receiving it as arguments. Windows are plain
 * scene objects switched on and off, while adverts, wheel, shop and friends go through the menu
 * hooks. Callbacks given to the online manager or the backend can run after the menu has gone, so
 * they hold a Ref and test it.
 */
#include "game/menu/init_menu_script.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "game/config/coin_text.h"
#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/match/offline_match.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/menu_hooks.h"
#include "game/config/games_played.h"
#include "game/menu/menu_pacing.h"
#include "game/menu/player_info_controller.h"
#include "rules/text_rules.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "game/session/profile_requests.h"
#include "game/session/sound_setting.h"
#include "platform/backend.h"
#include "platform/chat.h"
#include "platform/credentials.h"
#include "platform/notifications.h"
#include "platform/room.h"

namespace zx::menu {

namespace {

// A reference the layout left unset is skipped, so the callers need no test of their own.
void show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setActive(on);
}
bool shown(const Ref<SceneObject>& o) { return o && o->activeSelf(); }

int playedHere(Device& device) { return gamesPlayed(device.prefs()); }

FacebookManager* facebook() { return FacebookManager::Instance(currentDevice()); }

}  // namespace

// GameManager::Instance() takes no device, so the scope makes the given one current before the
// lookup; callbacks can therefore ask for the menu of the device they were made for.
InitMenuScript* InitMenuScript::Instance(Device& device) {
  DeviceScope scope(device);
  return controllerOf<InitMenuScript>(GameManager::Instance().initMenuScript);
}

void InitMenuScript::onCreate() { GameManager::Instance().initMenuScript = &object(); }

void InitMenuScript::onDestroy() {
  if (auto* online = online::OnlineManager::Instance(device())) online->linked = nullptr;
}

void InitMenuScript::onStart() {
  shareReferences();
  runStartSteps();
}

void InitMenuScript::shareReferences() {
  auto& gm = GameManager::Instance();
  gm.initMenuScript = &object();
  gm.FacebookLinkButton = FacebookLinkButton.get();
  gm.dialog = dialog.get();
  gm.tablesCanvas = tablesCanvas.get();
  gm.matchPlayerObject = matchPlayer.get();
  gm.backButtonMatchPlayers = backButtonMatchPlayers.get();
  gm.MatchPlayersCanvas = MatchPlayersCanvas.get();
  // These two fields take the scene object, not the text or image component, hence the step
  // through object().
  if (playerAvatar) gm.myAvatarObject = &playerAvatar->object();
  if (playerName) gm.myNameObject = &playerName->object();
  gm.coinsTextMenu = coinsText.get();
  gm.coinsTextShop = coinsTextShop.get();
  // After a social link the menu shows the new name, picture and button state.
  if (auto* online = online::OnlineManager::Instance(device())) {
    // The online manager keeps this lambda and may call it after the menu was destroyed. The Ref
    // then tests false and the call does nothing, where a captured bare pointer would dangle.
    Ref<InitMenuScript> self = this;
    online->linked = [self] {
      if (!self) return;
      show(self->FacebookLinkButton, false);
      if (self->playerName) self->playerName->text = GameManager::Instance().nameMy;
    };
    online->showMenuMessage = [self] {
      if (self) self->showPendingMessage();
    };
  }
}

void InitMenuScript::runStartSteps() {
  auto& gm = GameManager::Instance();
  Preferences& prefs = device().prefs();
  applySoundSetting(device());
  if (FacebookLinkReward)
    FacebookLinkReward->text = "+ " + coinText(StaticStrings::CoinsForLinkToFacebook);
  if (!StaticStrings::isFourPlayerModeEnabled) show(FourPlayerMenuButton, false);
  if (playerName) playerName->text = gm.nameMy;
  // A device without a social network client cannot link either.
  const bool linked = prefs.getString(PrefsKeys::LoggedType) == LoggedTypes::Facebook;
  show(FacebookLinkButton, !linked && device().service<SocialClient>() != nullptr);
  // Without a picture in GameManager the image from the layout stays.
  if (playerAvatar && gm.avatarMy) playerAvatar->picture = gm.avatarMy;
  if (StaticStrings::hideCoinsTabInShop) show(coinsTab, false);

  // The call writes its counters while it decides, so it must run once per menu start; a second
  // call would count the start twice.
  const MenuStart start = countMenuStart(prefs);
  gamerestart = start.startCount;
  if (start.showInterstitial) callShowInterstitial();
  if (start.showRatingPrompt) show(rateWindow, true);
  showPendingMessage();  // e.g. why the table just chosen did not start
}

void InitMenuScript::showPendingMessage() {
  auto& gm = GameManager::Instance();
  if (gm.menuMessage.empty()) return;
  // The exchange empties the stored text as it takes it, so the same message does not come up
  // again at the next menu start.
  showMessage(std::exchange(gm.menuMessage, {}));
}

// --- Tables --------------------------------------------------------------------------------

void InitMenuScript::ShowGameConfiguration(int index) {
  auto& gm = GameManager::Instance();
  // 0 is two players, 1 four players and 2 a private room. Another index keeps the kind chosen
  // before and still opens the screen. The kind is stored before the screen is shown because its
  // title depends on it.
  if (index == 2) gm.type = MyGameType::Private;
  if (index == 1) gm.type = MyGameType::FourPlayer;
  if (index == 0) gm.type = MyGameType::TwoPlayer;
  if (GameConfigurationScreen) {
    GameConfigurationScreen->setActive(true);
    GameConfigurationScreen->setAsLastSibling();
  }
  if (interstitialAtTableKind(playedHere(device()))) callShowInterstitial();
}

void InitMenuScript::showSelectTableScene(bool challengeFriend) {
  auto& gm = GameManager::Instance();
  // Clearing the flag makes a later table press search a public match instead of challenging a
  // friend picked earlier. With challengeFriend set, the flag stays as the caller left it.
  if (!challengeFriend) gm.inviteFriendActivated = false;
  if (interstitialAtTableList(playedHere(device()))) callShowInterstitial();
  show(TheMillButton, !gm.offlineMode);
  show(menuCanvas, false);
  show(gameTitle, false);
  show(tablesCanvas, true);
}

void InitMenuScript::backToMenuFromTableSelect() {
  // Leaving the list also ends offline mode; otherwise a table pressed later from the online list
  // would still start a game against the computer.
  GameManager::Instance().offlineMode = false;
  show(tablesCanvas, false);
  show(menuCanvas, true);
  show(gameTitle, true);
}

void InitMenuScript::playOffline() {
  auto& gm = GameManager::Instance();
  // Set before the list opens, since showSelectTableScene reads it to hide TheMillButton.
  gm.offlineMode = true;
  gm.roomOwner = true;
  showSelectTableScene(false);
}

void InitMenuScript::OfflineMode() { device().screens().load("Offline_Menu"); }

void InitMenuScript::startQuickGame() {
  if (auto* fb = facebook()) fb->startRandomGame();
}

void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
  auto& gm = GameManager::Instance();
  // The stake and the table number are stored first because startQuickGame passes neither on.
  gm.payoutCoins = fee;
  gm.tableNumber = tableNumer;
  startQuickGame();
}

void InitMenuScript::setTableNumber() {
  SceneObject* o = device().scene().find("TextTableNumber");
  Text* t = o ? o->get<Text>() : nullptr;
  if (!t) return;
  if (auto n = parseProfileInt(t->text))
    GameManager::Instance().tableNumber = *n;
  else
    spdlog::warn("menu: table number '{}' is not a number; kept {}", t->text,
                 GameManager::Instance().tableNumber);
}

// --- Rating prompt -------------------------------------------------------------------------

void InitMenuScript::QuitApp() {
  // Saved before the store opens, so the choice holds even if the system ends the game while it is
  // in the background. Pressing accept is enough; nothing checks that a rating was given.
  markGameRated(device().prefs());
  device().system().openLink(StaticStrings::storeAppLink());
  show(rateWindow, false);
}

// Nothing is stored here, so the prompt can return at the next multiple of six matches.
void InitMenuScript::closeRateWindow() { show(rateWindow, false); }

// --- Social and other windows --------------------------------------------------------------

void InitMenuScript::LinkToFacebook() {
  if (auto* fb = facebook()) fb->FBLinkAccount();
}

void InitMenuScript::showFacebookFriends() { callOpenFriends(); }
void InitMenuScript::openFortuneWheel() { callOpenFortuneWheel(); }
void InitMenuScript::openShop() { callOpenShop(); }

void InitMenuScript::openSettings() {
  if (!settingsWindow) return;
  settingsWindow->setActive(true);
  settingsWindow->setAsLastSibling();
}

void InitMenuScript::openProfile() {
  if (!playerInfoWindow) return;
  playerInfoWindow->setAsLastSibling();
  // Index 0 stands for the local player. A window without the controller is shown just as it was
  // laid out.
  if (auto* info = playerInfoWindow->get<PlayerInfoController>())
    info->ShowPlayerInfo(0);
  else
    playerInfoWindow->setActive(true);
}

// --- Nickname ------------------------------------------------------------------------------

void InitMenuScript::showChangeDialog() {
  // Hides the hint left by an earlier refused name before the dialog is shown again.
  if (tooShortText) tooShortText->object().setActive(false);
  if (inputNewName) inputNewName->text = GameManager::Instance().nameMy;
  show(changeDialog, true);
}

void InitMenuScript::closeChangeDialog() { show(changeDialog, false); }

void InitMenuScript::changeUserName() {
  const std::string typed = inputNewName ? inputNewName->text : std::string();
  const std::string& phrase = StaticStrings::addCoinsHackString();
  // The phrase is compared with the raw text, before the name rule, so it is never sent as a
  // nickname and must match exactly. An empty phrase turns the comparison off, as an empty field
  // would otherwise match it.
  if (!phrase.empty() && typed == phrase) {
    // The backend pays the phrase where its own setting allows it; the balance is its answer.
    profile::submitNamePhrase(typed, {}, [](const BackendError& e) {
      spdlog::info("menu: the name phrase pays nothing here ({})", e.code);
    });
    closeChangeDialog();
    return;
  }
  // A refused name leaves the dialog open with the hint, so the player can correct it. What is
  // sent is the name the rule returns, not the raw input.
  auto name = rules::acceptedPlayerName(typed);
  if (!name) {
    if (tooShortText) tooShortText->object().setActive(true);
    return;
  }
  closeChangeDialog();
  sendNewName(*name);
}

// The display name stays the player's own id; the chosen name is the profile's "PlayerName".
void InitMenuScript::sendNewName(const std::string& name) {
  // Two requests run in sequence: the display name is set to the player's id, and only when that
  // succeeds is the chosen name written to the profile. The local copies change after the second
  // success, so a failure at either step leaves the old name in the preferences, GameManager and
  // the label.
  Backend* backend = device().service<Backend>();
  auto* online = online::OnlineManager::Instance(device());
  if (!backend || !online) {
    spdlog::warn("menu: nickname change without a backend; name kept");
    return;
  }
  // Nothing changed locally yet: the player only hears that the name stays.
  auto failed = [dev = &device()](const BackendError& e) {
    spdlog::warn("menu: nickname change failed: {} {}", e.code, e.message);
    // Looked up when the failure arrives, so the message goes to the menu shown then, or nowhere
    // if another screen is current.
    if (auto* menu = InitMenuScript::Instance(*dev))
      menu->showMessage("Your name could not be changed. Please try again later.");
  };
  Device* dev = &device();
  Ref<InitMenuScript> self = this;
  backend->updateDisplayName(
      online->backendPlayerId,
      [dev, self, name, failed] {
        // Asked for again instead of captured, because the service may have gone by the time the
        // first answer arrives.
        Backend* b = dev->service<Backend>();
        if (!b) return;
        b->updateUserData(
            {{MyPlayerData::PlayerName, name}}, UserDataPermission::Public,
            [dev, self, name] {
              // Makes the player's device current for GameManager::Instance() below. The name is
              // stored even when the menu has closed meanwhile; only the label is then skipped.
              DeviceScope scope(*dev);
              dev->prefs().setString(PrefsKeys::GuestPlayerName, name);
              dev->prefs().save();
              auto& gm = GameManager::Instance();
              gm.nameMy = name;
              if (gm.myPlayerData.data)
                (*gm.myPlayerData.data)[MyPlayerData::PlayerName].value = name;
              if (self && self->playerName) self->playerName->text = name;
            },
            failed);
      },
      failed);
}

// --- User switch ---------------------------------------------------------------------------

void InitMenuScript::switchUser() {
  Device& dev = device();
  auto& gm = GameManager::Instance();
  spdlog::info("{}: user switch from the menu", dev.name());
  // The session's objects and connections go first, then the stored data, then GameManager's
  // state. The login screen loads last, so it finds the old player's preferences, password and
  // profile already cleared.
  if (auto* online = online::OnlineManager::Instance(dev)) online->object().destroy();
  if (auto* fb = gm.facebookManager.get()) fb->destroy();
  if (auto* lost = gm.connectionLost.get()) lost->destroy();
  gm.avatarMy = nullptr;
  if (auto* rooms = dev.service<RoomClient>()) rooms->disconnect();
  if (auto* chat = dev.service<ChatClient>()) chat->disconnect();
  // Every preference goes but the guest's device identifier: without it the guest account, its
  // coins and statistics could never be reached again.
  Preferences& prefs = dev.prefs();
  // Both are read before deleteAll() removes them. The separate key test avoids writing an empty
  // identifier on a device that had none.
  const bool hadIdentifier = prefs.hasKey(PrefsKeys::unique_identifier);
  const std::string identifier = prefs.getString(PrefsKeys::unique_identifier);
  prefs.deleteAll();
  if (hadIdentifier) prefs.setString(PrefsKeys::unique_identifier, identifier);
  prefs.save();
  // The password lives in the credential store, outside the preferences, so it needs its own
  // removal.
  if (auto* store = dev.service<CredentialStore>())
    store->remove(online::OnlineManager::PasswordKey);
  gm.resetAllData();
  gm.logged = false;
  gm.myPlayerData = MyPlayerData();
  gm.nameMy.clear();
  gm.facebookAvatar = nullptr;
  if (auto* n = dev.service<Notifications>()) n->cancelAll();
  dev.screens().load("LoginSplash");
}

// --- Rewarded video, message, screenshot ---------------------------------------------------

void InitMenuScript::ShowRewardedAd() { callShowRewardedVideoForCoins(); }
void InitMenuScript::ShowRewardedVideo() { ShowRewardedAd(); }

// The coins are asked for here, on completion; ShowRewardedAd only starts the video.
void InitMenuScript::OnCompleteRewardedAdToEarnCoins() { profile::addCoinsRequest(WATCH_AD_COINS); }

void InitMenuScript::showMessage(const std::string& text) {
  if (dialogText) dialogText->text = text;
  if (!dialog) return;
  // Raises the dialog among its siblings first; the step below then raises its parent, if that is
  // a top-level object other than the menu's own.
  dialog->setActive(true);
  dialog->setAsLastSibling();
  // On a root of its own: above every other window of the screen.
  if (SceneObject* root = dialog->parent(); root && !root->parent() && root != &object())
    root->setAsLastSibling();
}

void InitMenuScript::closeMessage() { show(dialog, false); }

void InitMenuScript::TakeScreenshot() { device().system().captureScreenshot(ScreenshotFile); }

// --- Back key ------------------------------------------------------------------------------

bool InitMenuScript::goBack() {
  // One press closes one window: the first one shown in list order ends the loop, so the order of
  // the list decides what goes first.
  for (const auto& w : windowsClosedByBack) {
    if (!shown(w)) continue;
    // Hiding the table list alone would leave an empty screen, so this path also brings back the
    // menu canvas and the title.
    if (w.get() == tablesCanvas.get())
      backToMenuFromTableSelect();
    else
      w->setActive(false);
    return true;
  }
  return false;
}

}  // namespace zx::menu
