// The friends window: names, status, filter, removal, the buttons an entry has.
#include "game/friends/friend_name.h"
#include "tests/friends/friends_fixture.h"

namespace zx::testing {
namespace {

// Length is counted in characters, not bytes. 13 characters stay whole, while 14 become the first
// 12 and three dots: "Fourteen chars" turns into "Fourteen cha...".
TEST(FriendName, NamesOfFourteenCharactersOrMoreShowTwelveAndDots) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"Anna", "Anna"},
      {"Thirteen char", "Thirteen char"},
      {"Fourteen chars", "Fourteen cha..."},
      {"ÅÅÅÅÅÅÅÅÅÅÅÅÅ", "ÅÅÅÅÅÅÅÅÅÅÅÅÅ"},     // 13 characters in 26 bytes
      {"ÅÅÅÅÅÅÅÅÅÅÅÅÅÅ", "ÅÅÅÅÅÅÅÅÅÅÅÅ..."},  // cut between characters
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(friends::shortFriendName(c.name), c.shown) << c.name;
}

using FriendsWindow = FriendsTest;

TEST_F(FriendsWindow, ListsEachFriendOnceWithTheirStatusAndOnlyOnlineOrOfflineChangeIt) {
  befriend("P2", "Anna");
  befriend("P3", "Joan of the long name");
  befriend("P4", "Bob");
  // Each record is a friend's id and a status code. 2 shows as Online, while 3 changes nothing, so
  // P3 keeps the Offline it was made with. P4 has no record yet.
  gm().friendsStatuses = {{"P2", "2"}, {"P3", "3"}};
  openWindow();
  EXPECT_EQ(shownName("P2"), "Anna");
  EXPECT_EQ(shownName("P3"), "Joan of the ...");
  EXPECT_EQ(statusText("P2"), "Online");
  EXPECT_EQ(entry("P2")->statusIndicator->tint, friends::FacebookFriendsMenu::OnlineColor);
  EXPECT_EQ(statusText("P3"), "Offline") << "away leaves the entry as made";
  EXPECT_EQ(entry("P3")->statusIndicator->tint, friends::FacebookFriendsMenu::OfflineColor);
  // Live: the chat reports changes while the window is open; the record is replaced, not added.
  status("P4", 2);
  status("P2", 0);
  // The entry reads Offline after these two codes, and the stored record keeps the latest one, 6,
  // in its old place at index 0.
  status("P2", 6);
  EXPECT_EQ(statusText("P4"), "Online");
  EXPECT_EQ(statusText("P2"), "Offline");
  int records = 0;
  // The comparison adds 1 for each record of P2, so a record appended instead of replaced would
  // make the sum more than 1.
  for (auto& r : gm().friendsStatuses) records += r[0] == "P2";
  EXPECT_EQ(records, 1);
  EXPECT_EQ(gm().friendsStatuses[0][1], "6");

  // Closed and opened again: each friend once.
  auto& menu = openWindow();
  // A list that was added to rather than rebuilt would hold six entries here.
  EXPECT_EQ(menu.friendsObjects.size(), 3u);
  // The invite button that would do nothing is not there; challenge and remove are.
  SceneObject& row = entry("P2")->object();
  // activeSelf() shows that the button itself is switched off, not merely hidden by a parent.
  EXPECT_FALSE(row.findChild("InviteFriendButton")->activeSelf());
  EXPECT_TRUE(row.findChild("ChallengeButton")->activeInHierarchy());
  EXPECT_TRUE(row.findChild("RemoveButton")->activeInHierarchy());
}

TEST_F(FriendsWindow, TheFilterIgnoresCaseAndRemovedFriendsStayGone) {
  befriend("P2", "Anna");
  befriend("P3", "Joan");
  befriend("P4", "Bob");
  auto& menu = openWindow();
  // The match may be anywhere in the name: "AN" is found at the start of Anna and inside Joan, but
  // not in Bob.
  filter("AN");
  EXPECT_TRUE(entryShown("P2"));
  EXPECT_TRUE(entryShown("P3"));
  EXPECT_FALSE(entryShown("P4"));

  // Remove Anna: asked first, with her name.
  press(Ref<Button>(entry("P2")->object().findChild("RemoveButton")->get<Button>()));
  ASSERT_TRUE(shown(menu.confirmDialog));
  EXPECT_EQ(menu.confirmDialogText->text, "Remove Anna from your friends?");
  // The removal waits for this press, and the dialog is gone two frames later.
  press(menu.confirmDialogButton);
  frames(2);
  EXPECT_FALSE(shown(menu.confirmDialog));
  EXPECT_EQ(backend->count("removeFriend"), 1);
  EXPECT_FALSE(entryShown("P2"));
  // Clearing the filter shows hidden entries again, so Joan and Bob must be there while Anna,
  // hidden for another reason, must not.
  filter("");
  EXPECT_FALSE(entryShown("P2")) << "an empty filter does not bring a removed friend back";
  EXPECT_TRUE(entryShown("P3"));
  EXPECT_TRUE(entryShown("P4"));
  EXPECT_EQ(chat->watched.back(), "P4") << "presence watches the new list";
}

TEST_F(FriendsWindow, AFailedRemovalKeepsTheEntry) {
  befriend("P2", "Anna");
  auto& menu = openWindow();
  // The failure is arranged before the removal is confirmed, so the request meets it.
  backend->failOperation("removeFriend");
  {
    DeviceScope scope(device);
    // Called directly instead of through the row's button; the question still has to be confirmed
    // below.
    menu.RemoveFriend("P2", "Anna", &entry("P2")->object());
  }
  press(menu.confirmDialogButton);
  frames(2);
  // The row may go only once the backend has agreed to the removal.
  EXPECT_TRUE(entryShown("P2"));
}

TEST_F(FriendsWindow, PicturesAreTheFriendsBuiltInAvatarsAndTheRewardLineReadsEarn250Coins) {
  befriend("P2", "Anna");
  openWindow();
  DeviceScope scope(device);
  auto* holder = StaticGameVariablesController::find();
  // Asserted, not expected, because the next line reads index 3, the AvatarIndex that befriend()
  // gives every friend.
  ASSERT_TRUE(holder && holder->avatars.size() > 3);
  EXPECT_EQ(entry("P2")->avatar->picture, holder->avatars[3]);
  SceneObject* reward = device.scene().find("InviteRewardText");
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->get<Text>()->text, "Earn 250 coins");
}

TEST_F(FriendsWindow, ASocialLoginSeesItsBackendFriendsToo) {
  // Set before the window opens, so the list is built under the social login. The backend friend
  // must still appear.
  device.prefs().setString("LoggedType", "Facebook");
  bool invitableAsked = false;
  // Stands in for the call that would ask for invitable friends, and records whether the window
  // makes it.
  online()->showInvitableFriends = [&] { invitableAsked = true; };
  befriend("P2", "Anna");
  openWindow();
  EXPECT_TRUE(entryShown("P2"));
  EXPECT_FALSE(invitableAsked) << "inviting is not offered";
}

TEST_F(FriendsWindow, WithoutFriendsItSaysSo) {
  // The fixture befriends nobody by itself, so the list is empty. The text must be active, not
  // merely present.
  openWindow();
  SceneObject* empty = device.scene().find("EmptyText");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->activeInHierarchy());
}

}  // namespace
}  // namespace zx::testing
