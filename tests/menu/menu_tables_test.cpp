// The ways to a table: the configuration screen's stakes and rules, the coin check, the table
// list and the game against the computer.
#include <gtest/gtest.h>

#include "game/config/static_strings.h"
#include "game/menu/game_configuration_controller.h"
#include "tests/menu/menu_fixture.h"

namespace zx::testing {
namespace {

using menu::GameConfigurationController;

// Drives the menu through its own buttons and compares what the screen shows with what gm() ends
// up holding. Tests that depend on the balance write it to the backend before the profile is
// loaded, then open a table kind or the table list and press. The accessors look the controller up
// through menu(), so they work only once the menu is open.
class TablesTest : public MenuTest {
 protected:
  GameConfigurationController& config() {
    return *menu().GameConfigurationScreen->get<GameConfigurationController>();
  }
  Button& plus() { return *config().PlusButton; }
  Button& minus() { return *config().MinusButton; }
  std::string bid() { return config().bidText->text; }
  // The index picks the kind of table: 0 leads to a two-player game, 1 is titled "Four Players", 2
  // "Private Room". The frame lets the screen settle before it is read.
  void openKind(int index) {
    menu().ShowGameConfiguration(index);
    frames(1);
  }
};

TEST_F(TablesTest, TheStakeStepsThroughTheEightStakesAndStopsAtBothEnds) {
  // More than the top stake of 5 000 000, so the coins do not limit "+" here.
  backend->setValue("me", "Coins", "9000000");
  openMenu();
  openKind(0);
  EXPECT_EQ(bid(), "500");
  EXPECT_EQ(gm().payoutCoins, 500);
  EXPECT_FALSE(minus().canBePressed());
  // 500 is entry 0, so seven presses walk entries 1 to 7 and end on 5 000 000.
  for (int k = 1; k <= 7; ++k) {
    ASSERT_TRUE(plus().press()) << k;
    EXPECT_EQ(bid(), StaticStrings::bidValuesStrings[k]);
    EXPECT_EQ(gm().payoutCoins, StaticStrings::bidValues[k]);
  }
  EXPECT_EQ(bid(), "5M");
  EXPECT_FALSE(plus().canBePressed());
  // Called directly, past the disabled button: the method itself must hold the upper end too.
  config().IncreaseBid();
  EXPECT_EQ(gm().payoutCoins, 5000000);
  ASSERT_TRUE(minus().press());
  EXPECT_EQ(bid(), "2M");
}

TEST_F(TablesTest, HidingResetsTheLabelAndRulesButKeepsTheStakeUntilShownAgain) {
  backend->setValue("me", "Coins", "9000000");
  openMenu();
  openKind(1);
  EXPECT_EQ(config().TitleText->text, "Four Players");
  // Two steps up, 500 to 2 000 to 10 000, the stake that must survive the hiding below.
  plus().press();
  plus().press();
  ASSERT_TRUE(config().Toggles[1]->press());  // Quick
  EXPECT_EQ(gm().mode, MyGameMode::Quick);
  EXPECT_FALSE(config().Toggles[0]->isOn());
  // Fails only if the second press is accepted and also switches the rule off; a refused press
  // passes.
  EXPECT_FALSE(config().Toggles[1]->press() && !config().Toggles[1]->isOn())
      << "the chosen rule stays chosen when tapped again";
  config().HideThisScreen();
  frames(1);
  EXPECT_EQ(bid(), "500");
  EXPECT_EQ(gm().payoutCoins, 10000);
  EXPECT_TRUE(config().Toggles[0]->isOn());
  EXPECT_FALSE(config().Toggles[1]->isOn());
  openKind(2);
  EXPECT_EQ(gm().payoutCoins, 500);
  EXPECT_EQ(gm().mode, MyGameMode::Classic);
  EXPECT_EQ(config().TitleText->text, "Private Room");
  EXPECT_TRUE(shown(config().privateRoomJoin));
}

// "+" offers only the stakes the coins cover: with 4 300 coins it stops at 2 000.
TEST_F(TablesTest, PlusStopsAtTheHighestStakeTheCoinsCover) {
  backend->setValue("me", "Coins", "4300");
  openMenu();
  openKind(0);
  ASSERT_TRUE(plus().press());
  EXPECT_EQ(gm().payoutCoins, 2000);
  EXPECT_FALSE(plus().canBePressed()) << "10 000 is more than the coins";
  config().IncreaseBid();
  EXPECT_EQ(gm().payoutCoins, 2000);
}

TEST_F(TablesTest, AStakeTheCoinsDoNotCoverShowsTheMessageAndChargesNothing) {
  backend->setValue("me", "Coins", "400");
  openMenu();
  openKind(0);
  EXPECT_FALSE(plus().canBePressed());
  press("PlayButton");  // 500
  frames(2);
  EXPECT_TRUE(shown(menu().dialog));
  EXPECT_EQ(menu().dialogText->text, menu::kNotEnoughCoinsMessage);
  EXPECT_EQ(coins(), 400);
  // The refusal comes before any charge is written, any search begins or the screen changes.
  EXPECT_EQ(backend->count("updateUserData"), 0);
  EXPECT_FALSE(online::OnlineManager::Instance(device)->matchmaking());
  EXPECT_EQ(device.screens().current(), "MenuScene");
}

TEST_F(TablesTest, APublicTableStartsTheSearchAndAPrivateOneCreatesItsRoom) {
  openMenu();
  room->reachMaster();
  room->reachLobby();
  openKind(0);
  press("PlayButton");
  frames(1);
  EXPECT_TRUE(online::OnlineManager::Instance(device)->matchmaking());
  EXPECT_EQ(gm().type, MyGameType::TwoPlayer);
  // Ends the first search, so the private table does not start in the middle of matchmaking.
  online::OnlineManager::Instance(device)->LeaveRoom();
  config().HideThisScreen();
  frames(1);

  openKind(2);
  // Takes the side of the player who creates the room, not of one who joins by its number.
  gm().JoinedByID = false;
  press("PlayButton");
  frames(6);
  ASSERT_FALSE(room->created.empty());
  EXPECT_EQ(room->created.back().size(), 8u) << "an eight-digit room name";
}

TEST_F(TablesTest, TheGameAgainstTheComputerSeatsBotsAndLeavesOutTheOnlineOnlyTable) {
  openMenu();
  menu().playOffline();
  frames(1);
  EXPECT_TRUE(shown(menu().tablesCanvas));
  EXPECT_FALSE(shown(menu().menuCanvas));
  EXPECT_FALSE(shown("TheMillButton"));
  press("Table4Small");  // four players, 2 000
  frames(3);
  ASSERT_EQ(device.screens().current(), "GameScene");
  EXPECT_TRUE(gm().offlineMode);
  EXPECT_EQ(gm().payoutCoins, 2000);
  EXPECT_EQ(gm().requiredPlayers, 4);
  // Three bots, because the local player takes one of the four seats.
  EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
  EXPECT_EQ(gm().playerObjects.size(), 4u);
}

TEST_F(TablesTest, TheTableListOnlineShowsEveryTableAndBackReturnsToTheMenu) {
  openMenu();
  menu().showSelectTableScene(false);
  frames(1);
  EXPECT_TRUE(shown("TheMillButton"));
  // The balance drops while the list is open, so the profile must be loaded before the press can
  // see 100 coins.
  backend->setValue("me", "Coins", "100");
  loadProfile();
  press("Table2Small");
  EXPECT_TRUE(shown(menu().dialog));
  menu().backToMenuFromTableSelect();
  EXPECT_TRUE(shown(menu().menuCanvas));
  EXPECT_FALSE(shown(menu().tablesCanvas));
}

}  // namespace
}  // namespace zx::testing
