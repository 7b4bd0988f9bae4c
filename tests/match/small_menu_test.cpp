// The match's small menu of a tapped seat: who is asked, what the player is told, and when the
// add-friend button is there.
#include <gtest/gtest.h>

#include "game/match/add_friend_controller.h"
#include "tests/match/match_fixture.h"

namespace zx::testing {
namespace {

// Seats a match with two human opponents and a bot. Only the humans are added to the backend,
// since friend requests go to its players. With "ME" sorting first, RIVAL is the first other
// player and zed the last, so a request sent to the wrong seat shows.
struct SmallMenu : ::testing::Test {
  SmallMenu() {
    m.backend->addPlayer("RIVAL");
    m.backend->addPlayer("zed");
    m.start({"RIVAL", "_BOT0", "zed"}, 0, MyGameMode::Classic);
  }
  AddFriendController& menu() { return *m.gui().PlayerInfoWindow->get<AddFriendController>(); }
  SceneObject& addButton() { return *m.gui().PlayerInfoWindow->findChild("AddFriend"); }
  std::string notice() { return m.gui().addedFriendWindow->getInChildren<Text>(true)->text; }
  // Stands in for a tap on the avatar by passing its player's id to the screen, then steps once so
  // that the menu is up to date before a test reads it.
  void tap(const std::string& id) {
    DeviceScope scope(m.device);
    m.gui().ButtonClick(id);
    m.runtime.step();
  }
  MatchDevice m{1, "ME"};
};

TEST_F(SmallMenu, AsksThePlayerWhoseAvatarWasTappedNotTheFirstOther) {
  tap("zed");
  DeviceScope scope(m.device);
  menu().AddFriend();
  m.runtime.step();
  ASSERT_EQ(m.backend->count("addFriend"), 1);
  EXPECT_EQ(m.room->count(192), 1) << "the friend button is announced";
  // The content joins the sender's id, the sender's name and the id of the player asked; RIVAL in
  // the last place would mean the tapped seat was ignored.
  EXPECT_EQ(std::get<std::string>(m.room->raised.back().content), "ME;Me;zed");
  EXPECT_EQ(notice(), GameGUIController::kFriendRequestSentText);
  EXPECT_FALSE(addButton().activeSelf()) << "asked once is enough";
}

TEST_F(SmallMenu, AFailedRequestSaysSoAndKeepsTheButton) {
  m.backend->failOperation("addFriend", "ServiceUnavailable", 1);
  tap("RIVAL");
  DeviceScope scope(m.device);
  menu().AddFriend();
  m.runtime.step();
  EXPECT_TRUE(m.gui().addedFriendWindow->activeSelf());
  EXPECT_EQ(notice(), GameGUIController::kFriendRequestFailedText);
  EXPECT_EQ(m.room->count(177), 0) << "no request reaches the other device";
  // The menu is opened afresh, so the button is judged by the failed request's outcome and not by
  // what was left on the screen.
  tap("RIVAL");
  EXPECT_TRUE(addButton().activeSelf());
}

TEST_F(SmallMenu, AFriendAlreadyListedGetsNoAddFriendButton) {
  {
    // The friendship is made in the backend directly and before the tap, so the menu has to learn
    // of it from the friend list.
    DeviceScope scope(m.device);
    m.backend->addFriend(
        "zed", [] {}, [](const BackendError&) {});
  }
  m.runtime.step();
  tap("zed");
  EXPECT_FALSE(addButton().activeSelf());
  tap("RIVAL");
  EXPECT_TRUE(addButton().activeSelf()) << "the button comes back for the next player";
}

}  // namespace
}  // namespace zx::testing
