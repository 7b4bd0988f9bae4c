// The settings window's switches and keys, the user switch, and the back key on each screen.
#include <gtest/gtest.h>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/menu/settings_window_controller.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

using menu::SettingsWindowController;

class SettingsTest : public MenuTest {
 protected:
  // Goes through the menu on each call, so it needs an open menu but not an open settings window.
  SettingsWindowController& settings() {
    return *menu().settingsWindow->get<SettingsWindowController>();
  }
  void openSettings() {
    press("SettingsButton");
    frames(1);
    ASSERT_TRUE(shown(menu().settingsWindow));
  }
};

// The keys store "off", not "on": 1 turns a switch off, while 2 or a missing key leaves it on.
// Opening the window must not write the shown state back, or the 2 would be replaced and the
// missing sound key would appear.
TEST_F(SettingsTest, AKeyHoldingOneShowsItsSwitchOffAndAnythingElseLeavesItOn) {
  device.prefs().setInt(StaticStrings::VibrationsKey, 1);
  device.prefs().setInt(StaticStrings::FriendsRequestsKey, 2);
  openMenu();
  openSettings();
  EXPECT_TRUE(settings().Sounds->isOn());
  EXPECT_FALSE(settings().Vibrations->isOn());
  EXPECT_TRUE(settings().Notifications->isOn());
  EXPECT_TRUE(settings().FriendsRequests->isOn());
  EXPECT_TRUE(settings().PrivateRoomRequests->isOn());
  EXPECT_EQ(device.prefs().getInt(StaticStrings::FriendsRequestsKey), 2)
      << "showing writes nothing";
  EXPECT_FALSE(device.prefs().hasKey(StaticStrings::SoundsKey));
}

TEST_F(SettingsTest, EachSwitchWritesItsKeyAndSoundsSetTheMasterVolume) {
  openMenu();
  openSettings();
  // Pairs each switch with its key through a pointer to member, so a switch wired to another one's
  // key fails under its own key's name.
  const std::pair<Ref<Toggle> SettingsWindowController::*, const char*> switches[] = {
      {&SettingsWindowController::Sounds, StaticStrings::SoundsKey},
      {&SettingsWindowController::Vibrations, StaticStrings::VibrationsKey},
      {&SettingsWindowController::Notifications, StaticStrings::NotificationsKey},
      {&SettingsWindowController::FriendsRequests, StaticStrings::FriendsRequestsKey},
      {&SettingsWindowController::PrivateRoomRequests, StaticStrings::PrivateRoomKey}};
  for (auto [field, key] : switches) {
    Toggle& t = *(settings().*field);
    // All switches start on, since no key is set. The first press writes 1 for off and the second
    // writes 0 for on; the default of -1 tells a written 0 from a missing key.
    ASSERT_TRUE(t.press()) << key;
    EXPECT_EQ(device.prefs().getInt(key, -1), 1) << key;
    ASSERT_TRUE(t.press()) << key;
    EXPECT_EQ(device.prefs().getInt(key, -1), 0) << key;
  }
  // The loop left the sounds on, so this press turns them off and the next turns them on again.
  settings().Sounds->press();
  EXPECT_EQ(device.audio().masterVolume(), 0.f);
  settings().Sounds->press();
  EXPECT_EQ(device.audio().masterVolume(), 1.f);
  EXPECT_EQ(notifications->cancelled, (std::vector<int>{kFreeSpinNotificationId}))
      << "only turning notifications off cancels the free-spin notice";
}

// The free spin's reminder: scheduled for the next free spin while the setting is on, cancelled
// when it goes off, scheduled again for what is left of the period when it comes back on.
TEST_F(SettingsTest, TheNotificationsSwitchSchedulesAndCancelsTheFreeSpinReminder) {
  openMenu();
  openSettings();
  const int64_t now = device.time().localNowTicks();
  // A tick is 100 nanoseconds, so a second has 10 000 000 of them.
  constexpr int64_t kSecondTicks = 10000000;
  scheduleFreeSpinReminder(device, now + 6 * 3600 * kSecondTicks);
  ASSERT_EQ(notifications->scheduled.size(), 1u);
  EXPECT_EQ(notifications->scheduled[0].first, kFreeSpinNotificationId);
  // The call takes a point in time, but the notification takes a delay: target minus now is 6
  // hours, 21 600 s. The tolerance allows for the clock moving between the two readings.
  EXPECT_NEAR(notifications->scheduled[0].second, 6 * 3600, 1);
  ASSERT_TRUE(settings().Notifications->press());  // off
  EXPECT_EQ(notifications->cancelled, (std::vector<int>{kFreeSpinNotificationId}));
  scheduleFreeSpinReminder(device, now + 6 * 3600 * kSecondTicks);
  EXPECT_EQ(notifications->scheduled.size(), 1u) << "nothing while the setting is off";
  // One hour passes with the setting off, so what is left is 6 - 1 = 5 hours, 18 000 s. Scheduling
  // the full period again would fail the check below.
  runtime.advance(3600);
  ASSERT_TRUE(settings().Notifications->press());  // on again
  ASSERT_EQ(notifications->scheduled.size(), 2u);
  EXPECT_NEAR(notifications->scheduled[1].second, 5 * 3600, 2);
}

// The identifier has to outlive the switch because a guest's account is found by it. The login
// type and the match count belong to the session and go, as do the loaded profile, the picture,
// both realtime connections and all pending notifications.
TEST_F(SettingsTest, TheUserSwitchKeepsTheGuestsIdentifierAndForgetsTheRest) {
  device.prefs().setString(PrefsKeys::unique_identifier, "guest-device-id");
  device.prefs().setString(PrefsKeys::LoggedType, LoggedTypes::Guest);
  device.prefs().setInt(PrefsKeys::GamesPlayed, 9);
  openMenu();
  openSettings();
  press("SwitchUserButton");
  frames(3);
  EXPECT_EQ(device.screens().current(), "LoginSplash");
  EXPECT_EQ(device.prefs().getString(PrefsKeys::unique_identifier), "guest-device-id");
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::LoggedType));
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::GamesPlayed));
  // At least one disconnect is required; a repeated one while the screens change is allowed.
  EXPECT_GE(room->disconnects, 1);
  EXPECT_GE(chat->disconnects, 1);
  EXPECT_EQ(notifications->cancelledAll, 1);
  EXPECT_FALSE(gm().myPlayerData.hasData());
  EXPECT_EQ(gm().avatarMy, nullptr);
  // The login screen made its controllers again; a guest login finds the same account.
  EXPECT_NE(online::OnlineManager::Instance(device), nullptr);
}

class BackKeyTest : public MenuTest {
 protected:
  // The draw list is built from the scene as it is now, because the open windows differ from press
  // to press. The frame afterwards lets the key's effect take hold.
  void back() {
    list.build(device.scene());
    router.backKey();
    frames(1);
  }
  bool quit() { return headless::systemOf(device).quitRequested; }
  view::DrawList list;
  view::GestureRouter router{device};
};

// Two layers are opened, tables and then settings, and each press removes just the topmost. On the
// bare menu a press opens the question, the next closes it again and a third reopens it. Quitting
// takes the Yes button, so repeated back presses alone never end the game here.
TEST_F(BackKeyTest, OnTheMenuItClosesTheTopWindowFirstAndQuitsLastAfterAsking) {
  openMenu();
  menu().showSelectTableScene(false);
  menu().openSettings();
  frames(1);
  back();
  EXPECT_FALSE(shown(menu().settingsWindow));
  EXPECT_TRUE(shown(menu().tablesCanvas));
  back();
  EXPECT_FALSE(shown(menu().tablesCanvas));
  EXPECT_TRUE(shown(menu().menuCanvas));
  EXPECT_FALSE(quit());
  back();
  EXPECT_FALSE(quit()) << "the bare menu asks first";
  ASSERT_TRUE(shown(menu().quitQuestion));
  back();
  EXPECT_FALSE(shown(menu().quitQuestion)) << "the question is the topmost window";
  EXPECT_FALSE(quit());
  back();
  ASSERT_TRUE(shown(menu().quitQuestion));
  {
    DeviceScope scope(device);
    ASSERT_TRUE(menu().quitQuestion->findDescendant("QuitYes")->get<Button>()->press());
  }
  EXPECT_TRUE(quit());
}

TEST_F(BackKeyTest, OnTheBoardsItAsksBeforeLeavingAndASecondPressStays) {
  gm().GameScene = "GameScene";
  // The match is set up before the board's screen is loaded, so that the board finds it on
  // opening.
  match::prepareOfflineMatch(1);
  device.screens().load("GameScene");
  frames(3);
  back();
  // The pointer is kept over the next press: the question is hidden, not destroyed, so its own
  // active flag can still be read.
  SceneObject* question = find("LeaveMatchQuestion");
  ASSERT_TRUE(shown("LeaveMatchQuestion"));
  EXPECT_EQ(device.screens().current(), "GameScene");
  back();
  EXPECT_FALSE(question->activeSelf());
  // The press before closed the question, so it has to be opened again before its Yes button can
  // be pressed.
  back();
  press("LeaveYes");
  frames(2);
  EXPECT_EQ(device.screens().current(), "MenuScene");
  EXPECT_FALSE(quit());

  // The second board has its own question, ConfirmScreen, and must stay loaded while it is shown.
  device.screens().load("Ludo");
  frames(3);
  back();
  EXPECT_TRUE(shown("ConfirmScreen"));
  EXPECT_EQ(device.screens().current(), "Ludo");
  EXPECT_FALSE(quit());
}

TEST_F(BackKeyTest, ThePassAndPlayMenuGoesBackOneScreen) {
  device.screens().load("Offline_Menu");
  frames(2);
  back();
  // back() has already run one frame; this second one gives the screen change time to finish.
  frames(1);
  EXPECT_EQ(device.screens().current(), "LoginSplash") << "not logged in: back to the login";
  EXPECT_FALSE(quit());
}

}  // namespace
}  // namespace zx::testing
