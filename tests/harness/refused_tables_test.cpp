// What a phone shows when the server refuses a table its own checks let through (its coins
// there no longer cover the stake): the match-finding screen's failed-to-join window with the
// server's reason, a host brought back from the start to the menu and told why, and a table
// against the computer that could not be opened said on the menu. On virtual time.
#include <gtest/gtest.h>

#include "game/menu/init_menu_script.h"
#include "game/menu/selected_table_button_clicked.h"
#include "tests/harness/table_fixture.h"

using namespace zx;
using namespace zx::testing;

namespace {

constexpr int kAboveTheServersCoins = 10000;  // a guest starts with 5,000 at the server

class RefusedTables : public ::testing::Test, public TableFixture {
 protected:
  // The device believes in more coins than the server keeps, so its own checks pass.
  void believeCoins(TablePhone& p, int coins) {
    on(p, [&] { p.gm().myPlayerData.SetBackendValue("Coins", std::to_string(coins)); });
  }
  // The menu's message dialog text, or "" while it is closed.
  std::string menuMessage(TablePhone& p) {
    DeviceScope scope(*p.device);
    auto* menu = menu::InitMenuScript::Instance(*p.device);
    if (!menu || !menu->dialog || !menu->dialog->activeInHierarchy() || !menu->dialogText)
      return "";
    return menu->dialogText->text;
  }
  bool failedWindowShown(TablePhone& p) {
    auto* screen = p.screen();
    return screen && screen->FailedToJoinRoomWindow &&
           screen->FailedToJoinRoomWindow->activeInHierarchy();
  }
  // Spends the phone's coins at the server (the dearest phrase pack costs them all).
  void spendEverything(TablePhone& p) {
    bool bought = false;
    on(p, [&] {
      p.device->service<Backend>()->buyPack(
          "chat", 1, [&](const PackResult& r) { bought = r.coins == 0; },
          [](const BackendError&) {});
    });
    ASSERT_TRUE(runUntil([&] { return bought; }, 5));
  }
};

TEST_F(RefusedTables, ASeatRefusedForCoinsShowsTheServersReasonInTheFailedToJoinWindow) {
  TablePhone& a = addPhone();
  believeCoins(a, 2 * kAboveTheServersCoins);
  chooseTable(a, MyGameMode::Classic, MyGameType::TwoPlayer, kAboveTheServersCoins);
  ASSERT_TRUE(runUntil([&] { return failedWindowShown(a); }, 5));
  EXPECT_EQ(a.screen()->FailedToJoinText->text,
            "Not enough coins: the stake is 10000, the balance 5000.");
  EXPECT_EQ(menuMessage(a), "") << "the screen that searched says it";
  EXPECT_FALSE(a.room().inRoom());
  EXPECT_FALSE(a.online().matchmaking()) << "no retry changes the server's coins";
  // Any other failure keeps the window's own text.
  on(a, [&] { a.screen()->ShowJoinFailed("the room is full"); });
  EXPECT_EQ(a.screen()->FailedToJoinText->text, online::ControlAvatars::FailedToJoinMessage);
}

TEST_F(RefusedTables, AStartRefusedForCoinsBringsTheHostBackToTheMenuAndSaysWhy) {
  TablePhone& host = addPhone();
  TablePhone& spender = addPhone();
  chooseTable(host, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return host.room().inRoom(); }, 5));
  chooseTable(spender, MyGameMode::Classic, MyGameType::TwoPlayer, 500);
  ASSERT_TRUE(runUntil([&] { return host.online().startPending(); }, 5));
  spendEverything(spender);  // within the host's 3-second start delay
  ASSERT_TRUE(runUntil([&] { return menuMessage(host) != ""; }, 10));
  EXPECT_EQ(menuMessage(host), online::OnlineManager::StartRefusedMessage);
  EXPECT_EQ(host.device->screens().current(), "MenuScene");
  EXPECT_TRUE(runUntil([&] { return !host.room().inRoom(); }, 5));
  EXPECT_FALSE(host.gm().gameSceneStarted);
  EXPECT_TRUE(runUntil([&] { return host.gm().myPlayerData.GetCoins() == 5000; }, 5))
      << "nothing was charged; the menu shows " << host.gm().myPlayerData.GetCoins();
  // The one who cannot pay, host now, has their own start refused in turn (after the wait for
  // bots) and lands on the menu the same way.
  ASSERT_TRUE(runUntil([&] { return menuMessage(spender) != ""; }, 30));
  EXPECT_EQ(menuMessage(spender), online::OnlineManager::StartRefusedMessage);
  EXPECT_TRUE(runUntil([&] { return !spender.room().inRoom(); }, 5));
}

TEST_F(RefusedTables, ATableAgainstTheComputerTheServerRefusesIsSaidOnTheMenu) {
  TablePhone& a = addPhone();
  believeCoins(a, 2 * kAboveTheServersCoins);
  on(a, [&] { menu::playAgainstComputer(*a.device, 2, kAboveTheServersCoins); });
  ASSERT_TRUE(runUntil([&] { return menuMessage(a) != ""; }, 5));
  EXPECT_EQ(menuMessage(a), std::string(online::OnlineManager::ComputerTableRefusedMessage) +
                                "Not enough coins: the stake is 10000, the balance 5000.");
  EXPECT_EQ(a.device->screens().current(), "MenuScene");
  EXPECT_FALSE(a.room().inRoom()) << "never in one";
  EXPECT_FALSE(a.gm().gameSceneStarted);
}

}  // namespace
