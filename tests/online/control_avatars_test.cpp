// The match-finding screen's reset for each kind of table: seats, waiting slots, the code panel,
// the invite buttons and the room connection's background time-out.
#include <gtest/gtest.h>

#include "game/online/control_avatars.h"
#include "game/online/match_finding.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

// Builds just the parts of the screen that the reset touches, by hand, and hangs them under one
// canvas.
class ControlAvatarsReset : public OnlineTest {
 protected:
  void SetUp() override {
    open();
    DeviceScope scope(device);
    auto& root = device.scene().create("MatchPlayersCanvas");
    screen = &root.add<online::ControlAvatars>();
    screen->matchPlayersCanvas = &root;
    auto piece = [&](const char* name) { return &root.createChild(name); };
    // There are three slots because the player's own seat is not among them: a table of four has
    // at most three opponents.
    for (int i = 0; i < 3; ++i) {
      screen->OppoProgressBar[i] = piece("Waiting");
      screen->OppoAvatar[i] = piece("Avatar");
      screen->InviteToJoinButtons[i] = piece("Invite");
    }
    screen->RoomIDObject = piece("RoomID");
    screen->RoomIDText = &piece("RoomIDText")->add<Text>();
    // The canvas starts hidden, so finding it active later shows that MatchPlayer() turned it on.
    root.setActive(false);
  }
  // Set in SetUp and owned by the scene, so it must not be deleted here.
  online::ControlAvatars* screen = nullptr;
};

TEST_F(ControlAvatarsReset, PreparesTheScreenForTheTable) {
  struct Case {
    MyGameType type;
    bool joinedByCode;
    int required;
    int waiting;  // slots with a waiting indicator
    bool codePanel, invites;
    double timeout;
  };
  // The waiting count is the required players minus one. Only a private table that the player
  // opened, not one joined by code, shows the code and invites and gets the long time-out.
  const Case cases[] = {
      {MyGameType::TwoPlayer, false, 2, 1, false, false, 0.2},
      {MyGameType::FourPlayer, false, 4, 3, false, false, 0.2},
      {MyGameType::Private, false, 4, 3, true, true, 300},
      {MyGameType::Private, true, 4, 3, false, false, 0.2},
  };
  // The cases share one screen that is not rebuilt between them, so their order matters: the last
  // row must hide the code panel and invite buttons that the row before it switched on.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(toString(c.type)) + (c.joinedByCode ? " by code" : ""));
    DeviceScope scope(device);
    auto& gm = GameManager::Instance();
    gm.type = c.type;
    gm.JoinedByID = c.joinedByCode;
    online::ensureMatchFinding(device).MatchPlayer();
    EXPECT_EQ(gm.requiredPlayers, c.required);
    EXPECT_TRUE(screen->matchPlayersCanvas->activeSelf());
    int waiting = 0;
    for (int i = 0; i < 3; ++i) {
      waiting += screen->OppoProgressBar[i]->activeSelf();
      EXPECT_FALSE(screen->OppoAvatar[i]->activeSelf());
      EXPECT_EQ(screen->InviteToJoinButtons[i]->activeSelf(), c.invites);
    }
    // The loop adds up active indicators, so this checks how many slots wait, not which ones.
    EXPECT_EQ(waiting, c.waiting);
    EXPECT_EQ(screen->RoomIDObject->activeSelf(), c.codePanel);
    if (c.codePanel) {
      // This is the placeholder shown before a room code is known, and it matters only where the
      // panel is visible.
      EXPECT_EQ(screen->RoomIDText->text, "Fetching...");
    }
    EXPECT_NEAR(room->backgroundTimeout(), c.timeout, 1e-3);
  }
}

}  // namespace
}  // namespace zx::testing
