// One rule for the back key (Escape) on every screen, at the smallest and the reference window:
// the topmost window closes, a board asks before leaving, and only the bare menu quits, after
// asking. Each case opens a screen, presses the key through the input router and reads what is
// drawn.
#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "game/economy/ads_manager.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/init_menu_script.h"
#include "game/offline/game_script.h"
#include "game/online/set_my_data.h"
#include "game/scenes/friends_layout.h"
#include "game/scenes/economy_windows.h"
#include "game/session/game_manager.h"
#include "services/ads/house_ads.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

// Presses the back key in real scenes and checks which windows remain and whether quitting was
// requested. Each case gets a fresh device for each window size. It opens a scene, plays frames so
// the screen can build itself, brings up one window, then calls back(). Results come from two
// places: the scene, where windows are looked up by name, and the headless system, which records a
// quit request as a flag that the test can read while it goes on running.
class BackKey : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  BackKey() : ui(7, GetParam().first, GetParam().second) {}
  // The draw list is refreshed before the key goes in, and two frames follow so that whatever the
  // key closed or opened is in place when a case looks.
  void back() {
    ui.refresh();
    {
      DeviceScope scope(ui.device());
      ui.input().backKey();
    }
    ui.frames(2);
  }
  bool quit() { return headless::systemOf(ui.device()).quitRequested; }
  bool drawn(std::string_view name) { return ui.drawn(ui.find(name)); }
  // Anything of the object's subtree drawn.
  bool shows(std::string_view name) {
    // A name that is not found counts as not shown, so a false result alone does not prove that a
    // window was open and then closed.
    SceneObject* o = ui.find(name);
    return o && o->activeInHierarchy();
  }
  menu::InitMenuScript& menu() { return *menu::InitMenuScript::Instance(ui.device()); }
  void openMenu() {
    ui.open("MenuScene");
    ui.frames(3);
  }
  // The window's width ends the name, so the runs at different widths keep separate pictures: at
  // 1080 wide, back_leave_match becomes back_leave_match_1080.
  std::string shot(const std::string& name) {
    return name + "_" + std::to_string(GetParam().first);
  }

  UiDevice ui;
  // Declared after ui because it is built from ui's device. Members are destroyed in reverse
  // order, so the scope ends while the device still exists.
  DeviceScope scope{ui.device()};
};

TEST_P(BackKey, TheBareMenuAsksBeforeQuittingAndTheQuestionClosesLikeAnyWindow) {
  openMenu();
  back();
  EXPECT_FALSE(quit());
  ASSERT_TRUE(shows("QuitDialog"));
  EXPECT_NE(ui.text("Leave Zandorix?"), nullptr);
  ui.screenshot(shot("back_quit_question"));
  back();
  EXPECT_FALSE(shows("QuitDialog"));
  EXPECT_FALSE(quit());
  // The question was dismissed above, so this press has to bring it up again before its yes button
  // can be tapped.
  back();
  ASSERT_TRUE(ui.tap(*ui.find("QuitYes")));
  EXPECT_TRUE(quit());
}

TEST_P(BackKey, TheFriendsWindowClosesAndTheMenuStays) {
  openMenu();
  scenes::openFriendsWindow(ui.device());
  ui.frames(3);
  ASSERT_TRUE(shows("FriendsMenu"));
  back();
  EXPECT_FALSE(shows("FriendsMenu"));
  // One press is used up by the topmost window. If it also reached the menu, the quit question
  // would appear here.
  EXPECT_FALSE(shows("QuitDialog"));
  EXPECT_FALSE(quit());
}

TEST_P(BackKey, TheSocialNameDialogClosesAloneAndTellsAnEmptyName) {
  openMenu();
  menu().openProfile();
  ui.frames(3);
  auto* fb = menu::FacebookManager::Instance(ui.device());
  ASSERT_NE(fb, nullptr);
  auto openNameDialog = [&] {
    fb->nameDialog->setActive(true);
    // Being last among its siblings draws this object over the others, so the dialog lies above
    // the profile window and is the first to get the key.
    fb->object().setAsLastSibling();
    ui.frames(2);
  };
  openNameDialog();
  // LOG IN with no name says so.
  ASSERT_TRUE(ui.tap(*ui.find("LoginNameButton")));
  ui.frames(1);
  EXPECT_NE(ui.text("Type a name first"), nullptr);
  EXPECT_TRUE(drawn("LoginNameClose")) << "the dialog has a close button";
  ui.screenshot(shot("back_social_name"));
  back();
  EXPECT_FALSE(shows("LoginNameDialog"));
  EXPECT_TRUE(shows("PlayerInfoWindow")) << "the profile below stays";
  EXPECT_FALSE(quit());
  // A tap beside the panel closes it too, and a tap on the panel does not.
  openNameDialog();
  ASSERT_TRUE(ui.tap(*ui.find("LoginNameDialog")->findDescendant("Title")));
  EXPECT_TRUE(shows("LoginNameDialog"));
  {
    DeviceScope scope(ui.device());
    // Stays within the dialog's full area but 880 units above its centre, well away from the
    // panel.
    const Vec2 corner = ui.find("LoginNameDialog")->worldPosition() + Vec2{0, 880};
    // The tap is tested against the list passed in, so the list must match the reopened dialog.
    ui.refresh();
    ASSERT_TRUE(ui.input().tap(corner, ui.list()));
  }
  ui.frames(1);
  EXPECT_FALSE(shows("LoginNameDialog"));
  EXPECT_TRUE(shows("PlayerInfoWindow"));
}

TEST_P(BackKey, AnAdvertTakesTheKeyAndClosesOnlyOnceItsCloseButtonShows) {
  openMenu();
  menu().showSelectTableScene(false);
  ASSERT_TRUE(ui.playUntil(
      [&] {
        return ui.device().service<AdsClient>() &&
               economy::AdsManager::instance(ui.device())->IsInterstitialAvailable();
      },
      5));
  {
    DeviceScope scope(ui.device());
    scenes::showInterstitial(ui.device());
  }
  ui.frames(2);
  ASSERT_NE(ui.find(services::HouseAds::AdvertObjectName), nullptr);
  back();
  EXPECT_NE(ui.find(services::HouseAds::AdvertObjectName), nullptr) << "no close button yet";
  EXPECT_TRUE(shows("TablesCanvas")) << "the window below stays";
  // At 30 frames a second this is about 3.3 s, long enough for the interstitial's close button to
  // show.
  ui.frames(100);
  back();
  EXPECT_EQ(ui.find(services::HouseAds::AdvertObjectName), nullptr);
  EXPECT_TRUE(shows("TablesCanvas"));
  EXPECT_FALSE(quit());
}

TEST_P(BackKey, FindingPlayersCancelsTheSearch) {
  openMenu();
  {
    DeviceScope scope(ui.device());
    GameManager::Instance().type = MyGameType::TwoPlayer;
    online::SetMyData::Instance()->MatchPlayer();
  }
  ui.frames(2);
  ASSERT_TRUE(shows("MatchPlayersCanvas"));
  back();
  // Four seconds of frames let the cancelled search wind down before the window is expected to be
  // gone.
  ui.frames(4 * 30);
  EXPECT_FALSE(shows("MatchPlayersCanvas"));
  EXPECT_FALSE(quit());
}

TEST_P(BackKey, TheMatchAsksBeforeLeavingAndASecondPressStays) {
  ui.open("GameScene", 3);
  back();
  ASSERT_TRUE(shows("LeaveMatchQuestion"));
  ui.screenshot(shot("back_leave_match"));
  back();
  EXPECT_FALSE(shows("LeaveMatchQuestion"));
  // The second press must answer the question with staying, so the scene has to be the same one.
  EXPECT_EQ(ui.device().screens().current(), "GameScene");
  EXPECT_FALSE(quit());
}

TEST_P(BackKey, ThePassAndPlayGameOverQuestionLeavesAsNoDoes) {
  ui.open("Offline_Menu");
  ASSERT_TRUE(ui.tap(*ui.find("TwoPlayerButton")));
  ui.frames(3);
  // Looked up before the game is over, while the dialog is still hidden; the pointer is then
  // polled until it becomes active.
  SceneObject* over = ui.find("GameCompletedScreen");
  ASSERT_TRUE(ui.playUntil([&] { return over->activeInHierarchy(); }, 6000));
  ui.frames(2);
  back();
  EXPECT_FALSE(shows("ConfirmScreen")) << "not the leave question under the dialog";
  ASSERT_TRUE(ui.playUntil([&] { return ui.device().screens().current() != "Ludo"; }, 10));
  EXPECT_FALSE(quit());
}

INSTANTIATE_TEST_SUITE_P(Windows, BackKey, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
