// The profile's windows, at the smallest and the reference window: what SAVE changes shows in
// the profile window beneath at once, every name field is ready for typing when its dialog
// opens, and players' downloaded pictures sit round in their round frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/headless/headless.h"
#include "game/friends/facebook_friends_menu.h"
#include "game/menu/facebook_manager.h"
#include "game/menu/init_menu_script.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "game/session/round_picture.h"
#include "game/session/static_game_variables_controller.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

// Each test runs once per window size; the parameter is the width and height.
class ProfileWindows : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  // The player's data is put in place before the menu scene opens, so the menu is built with it.
  // The avatar starts at 2, which differs from those the tests choose, so a change can be told
  // apart.
  ProfileWindows() : ui(7, GetParam().first, GetParam().second) {
    {
      DeviceScope scope(ui.device());
      UserData data;
      data["Coins"].value = "40000";
      data["AvatarIndex"].value = "2";
      data["PlayerName"].value = "Guest04817262";
      auto& gm = GameManager::Instance();
      gm.myPlayerData = MyPlayerData(data, true);
      gm.nameMy = "Guest04817262";
      // A player who has already played gets no advert over the menu.
      ui.device().prefs().setInt("GamesPlayed", 1);
    }
    ui.open("MenuScene");
    ui.frames(2);
  }
  menu::InitMenuScript& menu() { return *menu::InitMenuScript::Instance(ui.device()); }
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  void tapNamed(std::string_view name) {
    SceneObject* o = ui.find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(ui.tap(*o)) << name;
    ui.play(0.4);  // the window's transition
  }
  // The field is being edited and shows its caret, without a tap on it.
  void expectReadyForTyping(const std::string& field) {
    ui.frames(2);
    SceneObject* o = ui.find(field);
    ASSERT_NE(o, nullptr) << field;
    // Compares the very field object, so another field being edited does not pass.
    EXPECT_EQ(ui.input().editing(), o->get<TextInput>()) << field << " is not being edited";
    const view::DrawItem* shown = ui.list().findText(field);
    ASSERT_NE(shown, nullptr) << field;
    // The caret is drawn as a bar at the end of the field's text, so the last character shown
    // tells whether it is there.
    EXPECT_EQ(shown->text->back(), '|') << field << " shows \"" << *shown->text << "\"";
  }

  UiDevice ui;
};

TEST_P(ProfileWindows, SaveShowsTheNewNameAndPictureInTheProfileWindowAtOnce) {
  tapNamed("PlayerAvatar");
  ASSERT_NE(ui.text("Guest04817262"), nullptr);
  tapNamed("EditProfileButton");
  {
    DeviceScope scope(ui.device());
    ui.find("ChangeName")->get<TextInput>()->type("Ada Lovelace");
  }
  tapNamed("Avatar_7");
  tapNamed("SaveButton");
  ASSERT_FALSE(menu().editProfileWindow->activeSelf());
  ASSERT_TRUE(menu().playerInfoWindow->activeSelf()) << "the profile window stays open";
  ui.frames(2);
  // The search stays inside the profile window, because other parts of the menu may show a name or
  // an avatar too.
  const SceneObject* info = menu().playerInfoWindow.get();
  EXPECT_EQ(info->findDescendant("PlayerName")->get<Text>()->text, "Ada Lovelace");
  const StaticGameVariablesController* vars = nullptr;
  {
    // The lookup needs a current device, but the pointer stays good after the scope ends because
    // the scene is still open.
    DeviceScope scope(ui.device());
    vars = StaticGameVariablesController::find();
  }
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(info->findDescendant("Avatar")->get<Image>()->picture, vars->avatars[7]);
  // Looks over the whole screen, so the menu behind the window must have changed as well.
  EXPECT_EQ(ui.text("Guest04817262"), nullptr) << "the old name is gone from the screen";
  ui.screenshot("profile_after_save_" + std::to_string(GetParam().first));
}

TEST_P(ProfileWindows, EveryNameFieldIsReadyForTypingWhenItsDialogOpens) {
  tapNamed("EditNameButton");
  expectReadyForTyping("InputNewName");
  ui.screenshot("name_field_caret_" + std::to_string(GetParam().first));
  {
    DeviceScope scope(ui.device());
    ui.input().backKey();  // the keyboard goes first
    ui.input().backKey();  // then the dialog
  }
  ui.frames(4);
  EXPECT_FALSE(menu().changeDialog->activeInHierarchy());

  tapNamed("PlayerAvatar");
  tapNamed("EditProfileButton");
  expectReadyForTyping("ChangeName");
  // A tap elsewhere ends the edit and does what it is for.
  tapNamed("Avatar_3");
  EXPECT_EQ(ui.input().editing(), nullptr);

  {
    DeviceScope scope(ui.device());
    auto* social = menu::FacebookManager::Instance(ui.device());
    ASSERT_NE(social, nullptr);
    // Opened directly instead of through a button, then moved to the end of its siblings so that
    // it is drawn over the windows still open.
    social->nameDialog->setActive(true);
    social->nameDialog->setAsLastSibling();
  }
  expectReadyForTyping("LoginName");
}

TEST_P(ProfileWindows, DownloadedPicturesSitRoundInTheirRoundFrames) {
  // A square opaque picture, as the social network's placeholder comes.
  const int side = 64;
  // Opaque white throughout, so any clear pixel found later was made by the rounding.
  auto square = std::make_shared<Picture>("square", side, side,
                                          std::vector<uint32_t>(side * side, 0xFFFFFFFFu));
  // Stands in for the network: whatever address is asked for, the square comes back.
  headless::systemOf(ui.device()).pictureSource = [square](const std::string&) { return square; };
  SceneObject& holder = ui.device().scene().create("PictureHolder");
  Image& image = holder.add<Image>();
  tapNamed("FriendsButton");
  {
    DeviceScope scope(ui.device());
    auto* friendsMenu = friends::FacebookFriendsMenu::Instance(ui.device());
    ASSERT_NE(friendsMenu, nullptr);
    friendsMenu->loadImage("https://pictures.example/p.png", image);
  }
  // The picture is delivered on a later frame, not inside loadImage.
  ui.frames(3);
  ASSERT_TRUE(image.picture);
  // The downloaded picture and a direct call to roundPicture have to meet the same rules.
  for (const PictureRef& p : {image.picture, roundPicture(square)}) {
    const auto& px = p->pixels();
    // Rows are stored one after another and alpha is the lowest byte of a pixel.
    auto alpha = [&](int x, int y) { return px[static_cast<size_t>(y) * side + x] & 0xFF; };
    EXPECT_EQ(alpha(0, 0), 0u) << "corners are clear";
    EXPECT_EQ(alpha(side - 1, side - 1), 0u);
    // A pixel near the corner but not on it: its centre is 28.5 from the middle both ways, about
    // 40 in all, beyond the radius of 32. This rules out clearing the corner pixels alone.
    EXPECT_EQ(alpha(3, side - 4), 0u);
    EXPECT_EQ(alpha(side / 2, side / 2), 0xFFu) << "the middle stays";
    // About 30.5 above the middle and so inside the radius of 32; a disc drawn too small would
    // fail here.
    EXPECT_EQ(alpha(side / 2, 1), 0xFFu) << "the disc reaches the edges";
    // Shifting out the alpha leaves the colour, which rounding must not change.
    EXPECT_EQ(px[static_cast<size_t>(side / 2) * side + side / 2] >> 8, 0xFFFFFFu);
  }
}

// Sizes and test names come from the shared helper, so the suites that use it run at the same
// windows.
INSTANTIATE_TEST_SUITE_P(Windows, ProfileWindows, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
