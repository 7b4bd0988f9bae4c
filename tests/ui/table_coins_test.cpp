// A table for coins against a bot over the server core on virtual time, at the smallest and the
// reference window: once the match is over, the balance on screen is the server's, the stake
// and the prize each counted once.
#include <gtest/gtest.h>

#include "game/config/coin_text.h"
#include "game/match/game_gui_controller.h"
#include "game/menu/facebook_manager.h"
#include "game/online/login_screen_refs.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/window_sizes.h"

namespace zx::uitest {
namespace {

class TableCoins : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  TableCoins() : ui(7, GetParam().first, GetParam().second) {
    ui.runtime().addStepHook(net.stepHook());
    services::provideLocalServices(ui.device(), net);
    // The UiDevice constructor has already prepared the device, before the local services were
    // provided, so the online manager is dropped here and a frame is stepped before a screen
    // opens.
    online::OnlineManager::Instance(ui.device())->object().destroy();
    ui.frames(1);
  }
  // Reads the balance from the server core's store, not the client's copy. The scope lets the
  // argument-free Instance() resolve to this device. The lookup goes by backend player id, so call
  // it after login.
  int64_t serverCoins() {
    DeviceScope scope(ui.device());
    const auto data = net.store().getUserData(online::OnlineManager::Instance()->backendPlayerId);
    return parseCoins(data.value.at("Coins").value);
  }
  static int64_t parseCoins(const std::string& s) { return std::stoll(s); }

  // Declared before ui: members are destroyed in reverse order, so the runtime that was given
  // net's step hook goes first.
  services::LocalNetwork net;
  UiDevice ui;
};

TEST_P(TableCoins, AfterAMatchTheScreenShowsTheServersBalance) {
  ui.open("LoginSplash");
  {
    DeviceScope scope(ui.device());
    ASSERT_TRUE(online::LoginScreenRefs::of(ui.device()).guestLoginButton->press());
  }
  auto current = [&] { return ui.device().screens().current(); };
  ASSERT_TRUE(ui.playUntil(
      [&] {
        DeviceScope scope(ui.device());
        return current() == "MenuScene" && GameManager::Instance().myPlayerData.hasData();
      },
      30));
  const int64_t start = serverCoins();
  {
    DeviceScope scope(ui.device());
    auto& gm = GameManager::Instance();
    gm.type = MyGameType::TwoPlayer;
    gm.mode = MyGameMode::Quick;
    gm.payoutCoins = 500;
    menu::FacebookManager::Instance(ui.device())->startRandomGame();
  }
  ASSERT_TRUE(ui.playUntil([&] { return current() == "GameScene"; }, 30));
  auto& gui = *ui.find("GameGUI")->get<GameGUIController>();
  // Up to 3600 virtual seconds, or 108,000 steps of 1/30 s; playUntil returns as soon as the
  // window is active.
  ASSERT_TRUE(ui.playUntil([&] { return gui.FinishWindowActive; }, 3600));
  ASSERT_TRUE(ui.playUntil([&] { return !gui.revealedSeed.empty(); }, 10)) << "settled";
  ui.play(2);
  const int64_t settled = serverCoins();
  // No winner is presumed: the check only needs the balance to have moved from start.
  EXPECT_NE(settled, start) << "the stake, or the stake and the prize";
  {
    DeviceScope scope(ui.device());
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), settled);
  }
  ASSERT_TRUE(ui.tap(*ui.find("ExitResults")));
  ASSERT_TRUE(ui.playUntil([&] { return current() == "MenuScene"; }, 30));
  // frames() steps one virtual second without the autopilot, so no tap leaves the menu, and then
  // rebuilds the draw list that ui.text() searches.
  ui.frames(30);
  ui.screenshot("table_coins_menu_" + std::to_string(GetParam().first));
  EXPECT_NE(ui.text(coinText(settled)), nullptr) << "the menu shows " << coinText(settled);
  // Read again after the return to the menu, so a late second booking would show as a difference.
  EXPECT_EQ(serverCoins(), settled);
}

INSTANTIATE_TEST_SUITE_P(Windows, TableCoins, bothWindowSizes(), windowSizeName);

}  // namespace
}  // namespace zx::uitest
