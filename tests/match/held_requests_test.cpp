// What waits while the local player plays: a friend request shows its dialog only once the
// local player has finished, the results show or the match is left, and is named by a notice
// once the local turn is over; the interstitial of another player's finish waits the same way.
#include "game/friends/friend_request_dialog.h"
#include "game/match/match_hooks.h"
#include "game/match/match_notices.h"
#include "tests/match/match_fixture.h"

using namespace zx;
using zx::testing::MatchDevice;

namespace {

constexpr uint8_t kAddFriend = 177;

// ME (player 0, to move first) against RIVAL and bots; the dialogs the match asks for.
struct Table {
  MatchDevice m{1, "ME"};
  std::vector<std::string> dialogs;
  std::string screenAtDialog;
  int adverts = 0;
  explicit Table(std::vector<std::string> others = {"RIVAL", "_BOT0"}) {
    m.start(others, 0, MyGameMode::Classic);
    DeviceScope scope(m.device);
    auto& hooks = MatchHooks::instance();
    hooks.showInvitation = [this](const std::string& id, const std::string& name) {
      dialogs.push_back(id + "/" + name);
      screenAtDialog = m.device.screens().current();
    };
    hooks.showInterstitial = [this] { ++adverts; };
  }
  void request() { m.deliver(kAddFriend, std::string("RIVAL;Rita;ME"), "RIVAL"); }
  std::string notice() { return m.gui().notices->lastNotice(); }
  void finish(const std::string& id, bool me) {
    DeviceScope scope(m.device);
    m.gui().SetFinishGame(id, me);
  }
};

TEST(HeldRequests, AFriendRequestWaitsForTheEndOfTheLocalPlayersMatch) {
  Table t;
  ASSERT_EQ(t.m.gui().currentPlayerIndex, t.m.gui().myIndex);
  t.request();
  t.request();  // asked twice: one dialog
  EXPECT_TRUE(t.dialogs.empty()) << "no dialog over the board";
  EXPECT_EQ(t.notice().find("Rita"), std::string::npos) << "nothing said during the local turn";
  ASSERT_TRUE(t.m.throwLocal(3));  // nothing to move: the turn passes a second later
  t.m.runtime.advance(1.5);
  ASSERT_NE(t.m.gui().currentPlayerIndex, t.m.gui().myIndex);
  EXPECT_EQ(t.notice(), "Rita wants to add you to Friends: answer after the match");
  EXPECT_TRUE(t.dialogs.empty());
  t.finish("ME", true);
  EXPECT_EQ(t.dialogs, std::vector<std::string>{"RIVAL/Rita"}) << "shown once the player is done";
  t.request();
  EXPECT_EQ(t.dialogs.size(), 2u) << "and at once from then on";
}

TEST(HeldRequests, LeavingMidMatchShowsTheWaitingRequestOverTheMenu) {
  Table t;
  t.request();
  {
    DeviceScope scope(t.m.device);
    t.m.gui().LeaveGame(false);
  }
  // The menu brings the request dialog of its own, which takes the request over.
  auto shown = [&] {
    auto* requests = friends::FriendRequestDialog::Instance(t.m.device);
    return requests && requests->dialog && requests->dialog->activeInHierarchy();
  };
  ASSERT_TRUE(t.m.runtime.runUntil(shown, 1));
  EXPECT_EQ(t.m.device.screens().current(), "MenuScene");
  EXPECT_EQ(friends::FriendRequestDialog::Instance(t.m.device)->friendID, "RIVAL");
  // Drawn after every root of the menu, not under it.
  SceneObject* root = friends::FriendRequestDialog::Instance(t.m.device)->dialog.get();
  while (root->parent()) root = root->parent();
  const Scene& scene = t.m.device.scene();
  bool seen = false;
  for (size_t i = 0; i < scene.rootCount(); ++i) {
    seen = seen || scene.root(i) == root;
    if (!scene.root(i)->keptAcrossScreens() && scene.root(i)->activeSelf()) {
      EXPECT_FALSE(seen) << scene.root(i)->name() << " covers the dialog";
    }
  }
}

TEST(HeldRequests, AnotherPlayersFinishShowsItsInterstitialOnlyOnceTheLocalPlayerIsDone) {
  Table t({"RIVAL", "_BOT0", "_BOT1"});
  t.m.device.prefs().setInt("GamesPlayed", 6);  // a sixth match: a second place asks for one
  t.finish("_BOT0", false);
  t.finish("RIVAL", false);
  EXPECT_EQ(t.adverts, 0) << "not over the board while the local player plays";
  EXPECT_TRUE(t.m.gui().interstitialHeld());
  t.finish("ME", true);
  EXPECT_EQ(t.adverts, 1);
  EXPECT_TRUE(t.m.gui().FinishWindowActive);
}

}  // namespace
