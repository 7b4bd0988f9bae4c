// The shop, the chat window, the adverts and the wheel against the real server: a guest buys the
// "Motivate" pack from the shop, the server keeps the coins and the pack together, and in a match
// with a second phone met at the same table, one of the pack's phrases reaches the other phone's
// seat; a coins video pays through its ticket and a wheel video's spin turns to the server's
// sector and pays its prize.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "game/config/enums.h"
#include "game/economy/ads_manager.h"
#include "game/economy/chat_window_controller.h"
#include "game/economy/fortune_wheel_manager.h"
#include "game/match/game_gui_controller.h"
#include "game/menu/facebook_manager.h"
#include "game/scenes/economy_windows.h"
#include "game/session/profile_requests.h"
#include "rules/economy_tables.h"
#include "services/ads/house_ads.h"
#include "tests/integration/login_client.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

bool together(LoginClient& a, LoginClient& b, const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    a.run(0.001);
    b.run(0.001);
  }
  return done();
}

GameGUIController* gui(LoginClient& c) {
  SceneObject* o = c.device().scene().find("GameGUI");
  return o ? o->get<GameGUIController>() : nullptr;
}

// Picks the same public table the way the menu does.
void chooseTable(LoginClient& c) {
  DeviceScope scope(c.device());
  auto& gm = GameManager::Instance();
  gm.type = MyGameType::TwoPlayer;
  gm.mode = MyGameMode::Classic;
  gm.payoutCoins = 500;
  gm.requiredPlayers = 2;
  menu::FacebookManager::Instance(c.device())->startRandomGame();
}

TEST(EconomyOverServer, ABoughtPackIsKeptWithItsCoinsAndItsPhraseReachesTheOtherPhone) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto dir = [&](const char* name) {
    const fs::path d = fs::path(server.dir()) / name;
    fs::create_directories(d);
    return d.string();
  };
  LoginClient a(server.port(), dir("a")), b(server.port(), dir("b"));
  for (LoginClient* c : {&a, &b}) {
    c->run(0.1);
    c->press(c->refs().guestLoginButton);
  }
  ASSERT_TRUE(together(
      a, b, [&] { return a.onMenu() && b.onMenu(); }, 20))
      << server.log();
  ASSERT_EQ(a.gm().myPlayerData.GetCoins(), 5000);

  // The shop: buy the first phrase pack.
  {
    DeviceScope scope(a.device());
    scenes::openShop(a.device());
  }
  {
    DeviceScope scope(a.device());
    SceneObject* offer = a.device().scene().find("ChatOffer0");
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->findChild("Buy")->get<Button>()->press());
  }
  // What the server kept, read back until the update has landed.
  bool stored = false;
  for (int i = 0; i < 20 && !stored; ++i) {
    bool fetched = false;
    {
      DeviceScope scope(a.device());
      profile::getPlayerDataRequest([&] { fetched = true; });
    }
    ASSERT_TRUE(a.runUntil([&] { return fetched; }, 5));
    stored = a.gm().myPlayerData.GetCoins() == 4000;
    if (!stored) a.run(0.3);
  }
  EXPECT_TRUE(stored);
  EXPECT_EQ(a.gm().myPlayerData.GetChats(), ";'0'");

  // The two phones meet at the same table and play it.
  chooseTable(a);
  a.run(0.5);
  chooseTable(b);
  ASSERT_TRUE(together(
      a, b, [&] { return gui(a) && gui(b) && gui(a)->AllPlayersReady && gui(b)->AllPlayersReady; },
      20));

  // A sends a phrase of the bought pack from the chat window.
  {
    DeviceScope scope(a.device());
    a.device().scene().find("ChatButton")->get<Button>()->press();
    auto* chat = a.device().scene().find("ChatWindow")->get<economy::ChatWindowController>();
    ASSERT_EQ(chat->phrases().size(), 24u);
    Button* phrase = nullptr;
    for (Button* button : chat->gridView->getAllInChildren<Button>(true))
      if (button->object().findChild("Text")->get<Text>()->text == "You play like a pro!")
        phrase = button;
    ASSERT_NE(phrase, nullptr);
    ASSERT_TRUE(phrase->press());
  }
  const std::string sender = a.online()->backendPlayerId;
  auto bubbleOnB = [&]() -> std::string {
    GameGUIController* g = gui(b);
    const int i = g ? g->GetPlayerPosition(sender) : -1;
    if (i < 0) return "";
    return g->playerObjects[static_cast<size_t>(i)]->ChatBubbleText->get<Text>()->text;
  };
  EXPECT_TRUE(together(
      a, b, [&] { return bubbleOnB() == "You play like a pro!"; }, 10))
      << "b shows '" << bubbleOnB() << "'";
}

TEST(EconomyOverServer, ACoinsVideoPaysThroughItsTicketAndTheWheelTurnsToTheServersSector) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--advert-seconds", "1"})) << server.log();
  const fs::path d = fs::path(server.dir()) / "a";
  fs::create_directories(d);
  LoginClient a(server.port(), d.string());
  services::HouseAdsSettings ads;
  ads.loadSeconds = 0.2f;
  ads.rewardedSeconds = 1.5f;
  a.device().provide<AdsClient>(
      std::make_shared<services::HouseAds>(a.device(), ads, services::HouseAdsArt{}));
  a.run(0.1);
  a.press(a.refs().guestLoginButton);
  ASSERT_TRUE(a.runUntil([&] { return a.onMenu(); }, 20)) << server.log();
  ASSERT_EQ(a.gm().myPlayerData.GetCoins(), 5000);
  auto* manager = economy::AdsManager::instance(a.device());
  ASSERT_NE(manager, nullptr);
  auto videoReady = [&] { return manager->IsRewardedVideoAvailable(); };

  // A coins video watched to the end: the server pays its ticket, the balance is its answer.
  ASSERT_TRUE(a.runUntil(videoReady, 10));
  {
    DeviceScope scope(a.device());
    manager->showRewardedVideoForCoins();
  }
  ASSERT_TRUE(a.runUntil([&] { return a.gm().myPlayerData.GetCoins() == 5200; }, 15))
      << server.log();
  a.press("HouseAdvert/Card/CloseAdvert");

  // A wheel video, then its spin.
  {
    DeviceScope scope(a.device());
    scenes::openFortuneWheel(a.device());
  }
  a.run(0.2);
  auto* wheel = economy::FortuneWheelManager::instance(a.device());
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(a.runUntil(videoReady, 10));
  a.press(Ref<Button>(wheel->watchAd));
  ASSERT_TRUE(a.runUntil([&] { return wheel->isFreeTurnAvailable(); }, 10));
  a.press("HouseAdvert/Card/CloseAdvert");
  a.press(Ref<Button>(wheel->FreeTurnButton));
  ASSERT_TRUE(a.runUntil([&] { return wheel->isTurning(); }, 15)) << server.log();
  const int sector = wheel->finalSectorIndex();
  ASSERT_GE(sector, 0);
  const int64_t prize = rules::kWheelSectors[static_cast<size_t>(sector)].coins;
  EXPECT_EQ(a.gm().myPlayerData.GetCoins(), 5200) << "the prize shows when the wheel rests";
  ASSERT_TRUE(a.runUntil([&] { return !wheel->isTurning(); }, 10));
  a.run(0.5);
  EXPECT_EQ(a.gm().myPlayerData.GetCoins(), 5200 + prize) << "the record took the spin's answer";
  // What the server kept.
  bool fetched = false;
  {
    DeviceScope scope(a.device());
    profile::getPlayerDataRequest([&] { fetched = true; });
  }
  ASSERT_TRUE(a.runUntil([&] { return fetched; }, 5));
  EXPECT_EQ(a.gm().myPlayerData.GetCoins(), 5200 + prize);
  ASSERT_TRUE(a.runUntil([&] { return !wheel->isTurning(); }, 10));
}

}  // namespace
}  // namespace zx::itest
