// The player's name, figures and picture: the nickname dialog, the information window's
// figures, the profile editor and the coin texts (the name rule itself: tests/rules).
#include <gtest/gtest.h>

#include "game/config/prefs_keys.h"
#include "game/config/static_strings.h"
#include "game/menu/edit_profile_controller.h"
#include "game/menu/player_info_controller.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

// The halves decide the rule: 1/8 is 12.5 and goes down to 12, 3/8 is 37.5 and goes up to 38, 5/8
// is 62.5 and goes down to 62. Plain rounding up would give 13 and 63. With no match played the
// rate is 0%, even if wins are recorded, so nothing is divided by zero.
TEST(WinRate, RoundsToTheNearestAndAHalfToTheEvenNeighbour) {
  struct Case {
    int won, played;
    const char* shown;
  };
  const Case cases[] = {{1, 3, "33%"},  {2, 3, "67%"}, {1, 8, "12%"}, {3, 8, "38%"}, {5, 8, "62%"},
                        {7, 10, "70%"}, {0, 10, "0%"}, {4, 0, "0%"},  {5, 5, "100%"}};
  for (const Case& c : cases)
    EXPECT_EQ(menu::winRateText(c.won, c.played), c.shown) << c.won << "/" << c.played;
}

class ProfileTest : public MenuTest {};

TEST_F(ProfileTest, ANicknameIsTrimmedSentAsProfileNameAndTheDisplayNameStaysTheId) {
  openMenu();
  menu().showChangeDialog();
  menu().inputNewName->type("   Captain Ludo  ");
  press("ChangeNameButton");
  frames(3);
  // Two separate updates: the display name carries the player id "me", while the trimmed nickname
  // goes into the PlayerName value. The name then has to agree in the backend, the prefs,
  // GameManager and the menu's label.
  const auto* display = backend->last("updateDisplayName");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->args[0], "me");
  EXPECT_EQ(backend->value("me", "PlayerName"), "Captain Ludo");
  EXPECT_EQ(device.prefs().getString(PrefsKeys::GuestPlayerName), "Captain Ludo");
  EXPECT_EQ(gm().nameMy, "Captain Ludo");
  EXPECT_EQ(menu().playerName->text, "Captain Ludo");
  EXPECT_FALSE(shown(menu().changeDialog));
}

TEST_F(ProfileTest, TheNamePhrasePaysWhereTheBackendAllowsItAndIsNoName) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // Both passes share one fixture, so the balance is put back first, and before openMenu(),
    // which loads it into the profile.
    backend->setValue("me", "Coins", "5000");
    backend->namePhrase = allowed ? StaticStrings::addCoinsHackString() : "";
    openMenu();
    menu().showChangeDialog();
    menu().inputNewName->type(StaticStrings::addCoinsHackString());
    press("ChangeNameButton");
    frames(3);
    EXPECT_FALSE(shown(menu().changeDialog));
    // The phrase adds 1 000 000 to the 5000 where allowed. Backend and loaded profile must show
    // the same sum.
    EXPECT_EQ(backend->value("me", "Coins"), allowed ? "1005000" : "5000");
    EXPECT_EQ(gm().myPlayerData.GetCoins(), allowed ? 1005000 : 5000);
    // The count runs over both passes, so the phrase is not sent as a name even when it is
    // refused.
    EXPECT_EQ(backend->count("updateDisplayName"), 0);
    EXPECT_EQ(gm().nameMy, "Guest0001");
  }
}

TEST_F(ProfileTest, ARefusedNicknameKeepsTheOldNameAndSaysSo) {
  openMenu();
  // Set after the menu is open, so the failure meets the name update and not the opening.
  backend->failOperation("updateUserData");
  menu().showChangeDialog();
  menu().inputNewName->type("Captain Ludo");
  press("ChangeNameButton");
  frames(3);
  EXPECT_EQ(gm().nameMy, "Guest0001");
  EXPECT_EQ(menu().playerName->text, "Guest0001");
  // The pref must not be written ahead of the backend's answer, or a refused name would stay on
  // the device.
  EXPECT_FALSE(device.prefs().hasKey(PrefsKeys::GuestPlayerName));
  EXPECT_TRUE(shown(menu().dialog));
}

TEST_F(ProfileTest, ANameBreakingTheRuleKeepsTheDialogOpenAndSendsNothing) {
  openMenu();
  // Set directly: the field's own limit would cut the long one to 64 while typing.
  for (std::string bad :
       {std::string(" "), std::string(65, 'a'), std::string("x\ty"), std::string("\xE2\x80\x8B")}) {
    menu().showChangeDialog();
    menu().inputNewName->text = bad;
    press("ChangeNameButton");
    frames(2);
    // The dialog staying open with its rule text showing is the player's only sign here, as no
    // request goes out that could be answered.
    EXPECT_TRUE(shown(menu().changeDialog)) << bad;
    EXPECT_TRUE(menu().tooShortText->object().activeInHierarchy()) << bad;
  }
  EXPECT_EQ(backend->count("updateDisplayName"), 0);
  EXPECT_EQ(gm().nameMy, "Guest0001");
}

// Wins are the sum of both modes, 1 + 1 = 2, and 2 of 3 matches gives 67%. Text that is no number
// reads as 0, and a negative balance is shown as 0 too. Since this is the player's own window, it
// offers editing and hides the friend button.
TEST_F(ProfileTest, TheInformationWindowShowsTheFiguresAndReadsGarbageAsZero) {
  backend->setValue("me", "GamesPlayed", "3");
  backend->setValue("me", "TwoPlayerWins", "1");
  backend->setValue("me", "FourPlayerWins", "1");
  backend->setValue("me", "TotalEarnings", "twelve");
  backend->setValue("me", "Coins", "-40");
  openMenu();
  press("PlayerAvatar");
  frames(1);
  ASSERT_TRUE(shown(menu().playerInfoWindow));
  auto* info = menu().playerInfoWindow->get<menu::PlayerInfoController>();
  EXPECT_EQ(info->playername->text, "Guest0001");
  EXPECT_EQ(info->GamesPlayedValue->text, "3");
  EXPECT_EQ(info->GamesWonValue->text, "2");
  EXPECT_EQ(info->WinRateValue->text, "67%");
  EXPECT_EQ(info->TotalEarningsValue->text, "0");
  EXPECT_EQ(info->CurrentMoneyValue->text, "0");
  EXPECT_TRUE(shown(info->editProfileButton));
  EXPECT_FALSE(shown(info->addFriendButton));
  EXPECT_EQ(info->avatar->picture->name(), "avatar_2");
}

class EditorTest : public MenuTest {
 protected:
  menu::EditProfileController& editor() {
    return *menu().editProfileWindow->get<menu::EditProfileController>();
  }
  void openEditor() {
    openMenu();
    press("PlayerAvatar");
    press("EditProfileButton");
    frames(1);
    ASSERT_TRUE(shown(menu().editProfileWindow));
  }
};

TEST_F(EditorTest, TheGridShowsEveryAvatarWithTheStoredOneChosenAndSaveStoresBoth) {
  openEditor();
  ASSERT_EQ(editor().buttons.size(), static_cast<size_t>(art::kAvatarCount));
  // Without a social picture, button positions equal avatar numbers, so the stored "2" is button
  // 2.
  EXPECT_EQ(editor().buttons[2]->tint, menu::EditProfileController::Chosen);
  EXPECT_EQ(editor().buttons[0]->tint, menu::EditProfileController::NotChosen);
  press("Avatar_5");
  EXPECT_EQ(editor().avatarIndex, "5");
  EXPECT_EQ(editor().buttons[5]->tint, menu::EditProfileController::Chosen);
  // Choosing a new avatar must also clear the old one's tint, so that one button at a time is
  // marked.
  EXPECT_EQ(editor().buttons[2]->tint, menu::EditProfileController::NotChosen);
  editor().changeName->type(" Nova ");
  press("SaveButton");
  frames(2);
  EXPECT_EQ(backend->value("me", "AvatarIndex"), "5");
  EXPECT_EQ(backend->value("me", "PlayerName"), "Nova");
  EXPECT_EQ(gm().nameMy, "Nova");
  EXPECT_EQ(menu().playerAvatar->picture->name(), "avatar_5");
  EXPECT_FALSE(shown(menu().editProfileWindow));
}

// The social picture takes position 0 and makes the grid one longer, so positions no longer equal
// avatar numbers. Its stored index is the text "fb", which is why the index is a string and the
// buttons are pressed by name.
TEST_F(EditorTest, TheSocialPictureComesFirstAndIsChosenByItsIndex) {
  backend->setValue("me", "AvatarIndex", "fb");
  // The picture must be known before the editor opens for the grid to include it.
  gm().facebookAvatar = art::picture("avatar_9");
  openEditor();
  ASSERT_EQ(editor().buttons.size(), static_cast<size_t>(art::kAvatarCount) + 1);
  EXPECT_EQ(editor().buttons[0]->tint, menu::EditProfileController::Chosen);
  EXPECT_NE(find("Avatar_fb"), nullptr);
  // Moves the choice away and back, so that saving "fb" rests on the press and not only on the
  // starting selection.
  press("Avatar_3");
  press("Avatar_fb");
  press("SaveButton");
  frames(2);
  EXPECT_EQ(backend->value("me", "AvatarIndex"), "fb");
  EXPECT_EQ(gm().avatarMy, gm().facebookAvatar);
}

TEST_F(EditorTest, AnEmptyNameIsRefusedInsteadOfStored) {
  openEditor();
  editor().changeName->type("  ");
  press("SaveButton");
  frames(2);
  EXPECT_TRUE(shown(menu().editProfileWindow));
  EXPECT_TRUE(editor().nameRuleText->object().activeInHierarchy());
  // Two spaces trim to an empty name, which is stopped before any request, so the avatar is not
  // saved either.
  EXPECT_EQ(backend->count("updateUserData"), 0);
}

// The editor shows the new name before the backend answers. The refusal must therefore undo all of
// it: the name in GameManager, the name and avatar index in the loaded profile, and both menu
// widgets.
TEST_F(EditorTest, ARefusedUpdateSetsNameAndAvatarBackAndSaysSo) {
  openEditor();
  backend->failOperation("updateUserData");
  press("Avatar_7");
  editor().changeName->type("Nova");
  press("SaveButton");
  // Checked before any frame is stepped, because the fake backend's answer arrives with the
  // frames.
  EXPECT_EQ(gm().nameMy, "Nova") << "shown at once";
  frames(3);
  EXPECT_EQ(gm().nameMy, "Guest0001");
  EXPECT_EQ(gm().myPlayerData.GetAvatarIndex(), "2");
  EXPECT_EQ(gm().myPlayerData.GetPlayerName(), "Guest0001");
  EXPECT_EQ(menu().playerName->text, "Guest0001");
  EXPECT_EQ(menu().playerAvatar->picture->name(), "avatar_2");
  EXPECT_TRUE(shown(menu().dialog));
}

// The balance is changed straight in the loaded data with no notice to the menu, so the text has
// to pick it up by itself. Digits are grouped in threes with spaces. A lone non-zero digit gets a
// leading zero, "05", while zero stays "0".
TEST_F(ProfileTest, TheCoinTextGroupsAndFollowsTheBalanceWithinAFifthOfASecond) {
  openMenu();
  EXPECT_EQ(text("CoinsText"), "5 000");
  struct Case {
    const char* coins;
    const char* shown;
  };
  for (const Case& c : {Case{"5", "05"}, Case{"0", "0"}, Case{"1000000", "1 000 000"},
                        Case{"15000000", "15 000 000"}}) {
    (*gm().myPlayerData.data)["Coins"].value = c.coins;
    frames(7);  // 0.23 s
    EXPECT_EQ(text("CoinsText"), c.shown) << c.coins;
  }
}

}  // namespace
}  // namespace zx::testing
