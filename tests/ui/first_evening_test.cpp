// A new player's first evening, replayed through input events (taps and the back key through the
// client's input router) on one device over the server core on virtual time: a guest login, the
// menu, a match against the computer, a table for coins against a bot, the friends window, the
// back key on every screen on the way; at the end the game still runs and every coin figure on
// screen is the server's balance.
#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "game/config/coin_text.h"
#include "game/match/game_gui_controller.h"
#include "game/menu/init_menu_script.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

class FirstEvening : public ::testing::Test {
 protected:
  FirstEvening() : ui(11, 540, 960) {
    ui.runtime().addStepHook(net.stepHook());
    services::provideLocalServices(ui.device(), net);
    online::OnlineManager::Instance(ui.device())->object().destroy();
    ui.frames(1);
  }
  std::string screen() { return ui.device().screens().current(); }
  void back() {
    ui.refresh();
    {
      DeviceScope scope(ui.device());
      ui.input().backKey();
    }
    ui.frames(2);
  }
  bool shows(std::string_view name) {
    SceneObject* o = ui.find(name);
    return o && o->activeInHierarchy();
  }
  void tap(std::string_view name) {
    SceneObject* o = ui.find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(ui.tap(*o)) << name << " takes the tap";
    ui.frames(2);
  }
  int64_t serverCoins() {
    DeviceScope scope(ui.device());
    const auto data = net.store().getUserData(online::OnlineManager::Instance()->backendPlayerId);
    return std::stoll(data.value.at("Coins").value);
  }
  bool quit() { return headless::systemOf(ui.device()).quitRequested; }
  // Plays the match on screen to its results with the autopilot, then leaves by EXIT.
  void playToTheResultsAndLeave() {
    ASSERT_TRUE(ui.playUntil([&] { return screen() == "GameScene"; }, 60));
    auto& gui = *ui.find("GameGUI")->get<GameGUIController>();
    back();
    ASSERT_TRUE(shows("LeaveMatchQuestion")) << "the match asks before leaving";
    back();
    EXPECT_FALSE(shows("LeaveMatchQuestion"));
    ASSERT_TRUE(ui.playUntil([&] { return gui.FinishWindowActive; }, 3 * 3600));
    ui.play(3);
    tap("ExitResults");
    ASSERT_TRUE(ui.playUntil([&] { return screen() == "MenuScene"; }, 30));
    ui.frames(10);
  }

  services::LocalNetwork net;
  UiDevice ui;
};

TEST_F(FirstEvening, LoginMenuTwoMatchesFriendsAndTheBackKeyEndWithTheServersCoinsOnScreen) {
  ui.open("LoginSplash");
  back();
  ASSERT_TRUE(shows("QuitDialog")) << "the bare login screen asks before the game closes";
  back();
  {
    DeviceScope scope(ui.device());
    ASSERT_TRUE(ui.tap(online::LoginScreenRefs::of(ui.device()).guestLoginButton->object()));
  }
  ASSERT_TRUE(ui.playUntil(
      [&] {
        DeviceScope scope(ui.device());
        return screen() == "MenuScene" && GameManager::Instance().myPlayerData.hasData();
      },
      30));
  ui.frames(10);
  EXPECT_NE(ui.text(coinText(serverCoins())), nullptr) << "the menu shows the server's coins";

  // The friends window and the bare menu's question close on the back key.
  tap("FriendsButton");
  ASSERT_TRUE(shows("FriendsMenu"));
  back();
  EXPECT_FALSE(shows("FriendsMenu"));
  back();
  ASSERT_TRUE(shows("QuitDialog"));
  back();
  EXPECT_FALSE(shows("QuitDialog"));

  // Against the computer.
  tap("VsComputerButton");
  ASSERT_TRUE(shows("TablesCanvas"));
  tap("Table2Small");
  playToTheResultsAndLeave();

  // A table for coins: the two-seat table, 500 a seat, a bot comes.
  tap("TwoPlayerMenuButton");
  ASSERT_TRUE(shows("GameConfigurationScreen") || ui.find("PlayButton")->activeInHierarchy());
  tap("PlayButton");
  ASSERT_TRUE(ui.playUntil([&] { return shows("MatchPlayersCanvas"); }, 10));
  playToTheResultsAndLeave();

  ui.screenshot("first_evening_end");
  const int64_t coins = serverCoins();
  EXPECT_NE(ui.text(coinText(coins)), nullptr) << "the menu shows " << coinText(coins);
  {
    DeviceScope scope(ui.device());
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), coins);
  }
  EXPECT_FALSE(quit()) << "the game still runs";
  EXPECT_EQ(screen(), "MenuScene");
}

}  // namespace
}  // namespace zx::uitest
