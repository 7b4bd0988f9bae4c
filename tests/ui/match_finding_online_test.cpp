// The match-finding screen over the real room service on the in-memory network, on virtual
// time: a lone player's countdown runs down until the bot sits down, and the app going away and
// back flushes the room connection while the screen is up.
#include <gtest/gtest.h>

#include "game/menu/facebook_manager.h"
#include "game/online/control_avatars.h"
#include "game/online/login_screen_refs.h"
#include "game/online/match_finding_view.h"
#include "game/online/online_manager.h"
#include "game/online/set_my_data.h"
#include "game/session/game_manager.h"
#include "services/local/local_network.h"
#include "services/local/local_services.h"
#include "tests/match/fake_room.h"
#include "tests/ui/match_finding_fit.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

using online::ControlAvatars;
using online::MatchFindingView;

class OnlineFinding : public ::testing::Test {
 protected:
  OnlineFinding() {
    ui.runtime().addStepHook(net.stepHook());
    services::provideLocalServices(ui.device(), net);
    // The online manager made with the device found no services then: the login screen makes
    // it again, listening to the network's room client.
    online::OnlineManager::Instance(ui.device())->object().destroy();
    ui.frames(1);
  }
  // A guest login from the login screen, then a two-seat public search from the table start.
  void searchAlone() {
    ui.open("LoginSplash");
    {
      DeviceScope scope(ui.device());
      ASSERT_TRUE(online::LoginScreenRefs::of(ui.device()).guestLoginButton->press());
    }
    ASSERT_TRUE(ui.playUntil(
        [&] {
          DeviceScope scope(ui.device());
          return ui.device().screens().current() == "MenuScene" &&
                 GameManager::Instance().myPlayerData.hasData();
        },
        30));
    ui.frames(2);
    DeviceScope scope(ui.device());
    auto& gm = GameManager::Instance();
    gm.type = MyGameType::TwoPlayer;
    gm.mode = MyGameMode::Classic;
    gm.payoutCoins = 500;
    menu::FacebookManager::Instance(ui.device())->startRandomGame();
  }
  MatchFindingView& view() { return *ui.find("MatchPlayersCanvas")->get<MatchFindingView>(); }

  services::LocalNetwork net;  // outlives the device
  UiDevice ui;
};

TEST_F(OnlineFinding, ALonePlayerSeesTheCountdownRunDownUntilTheBotSitsDown) {
  searchAlone();
  ASSERT_TRUE(ui.playUntil([&] { return view().countdownSeconds() >= 0; }, 5))
      << "the room is made and its wait for bots shown";
  const double started = ui.runtime().now();
  const int first = view().countdownSeconds();
  EXPECT_GE(first, 12);
  EXPECT_LE(first, 13) << "ten seconds of waiting and three for the bots to come";
  ui.screenshot("match_finding_countdown");
  ASSERT_TRUE(ui.drawn(ui.find("Countdown")));
  const view::DrawItem* seconds = ui.text(std::to_string(first));
  ASSERT_NE(seconds, nullptr) << "the seconds are on the ring";
  EXPECT_NE(ui.text("Bots join in " + std::to_string(first) + " s, 1 of 2 seated"), nullptr);
  finding::expectEverythingFits(ui, "countdown");
  const float fullRing = ui.find("MatchPlayersCanvas/Countdown/Ring")->get<Image>()->fillAmount;

  ui.play(4);
  EXPECT_NEAR(view().countdownSeconds(), first - 4, 1) << "counts down on the device clock";
  EXPECT_NE(ui.text(std::to_string(view().countdownSeconds())), nullptr);
  EXPECT_LT(ui.find("MatchPlayersCanvas/Countdown/Ring")->get<Image>()->fillAmount,
            fullRing - 0.2f);

  SceneObject* bot = ui.find("MatchPlayersCanvas/Seats/Slot0/Opponent");
  ASSERT_TRUE(ui.playUntil([&] { return bot->activeInHierarchy(); }, 12));
  EXPECT_GE(ui.runtime().now() - started, 12.0);
  EXPECT_LE(ui.runtime().now() - started, 14.5) << "10 + 3 + u seconds, u below 0.9";
  ui.frames(1);
  EXPECT_FALSE(ui.drawn(ui.find("Countdown"))) << "nothing left to count";
  const std::string name = bot->findChild("Name")->get<Text>()->text;
  EXPECT_EQ(name, "Robo Ada") << "a bot is named as one";
  EXPECT_NE(ui.text(name), nullptr);
  EXPECT_TRUE(ui.playUntil([&] { return ui.device().screens().current() == "GameScene"; }, 5))
      << "the match starts";
}

// The device's room is swapped for one that counts flushes once the screen is up.
class CountingRoom : public testing::FakeRoom {
 public:
  void sendOutgoingNow() override { ++flushes; }
  void setApplicationPaused(bool paused) override { pauses.push_back(paused); }
  int flushes = 0;
  std::vector<bool> pauses;
};

TEST(MatchFindingPause, GoingAwayAndComingBackFlushesTheRoomWhileTheScreenIsUp) {
  UiDevice ui;
  ui.open("MenuScene");
  auto room = std::make_shared<CountingRoom>();
  ui.device().provide<RoomClient>(room);
  ui.device().setApplicationPaused(true);
  ui.device().setApplicationPaused(false);
  EXPECT_EQ(room->flushes, 0) << "the screen is not up";
  {
    DeviceScope scope(ui.device());
    GameManager::Instance().type = MyGameType::TwoPlayer;
    online::SetMyData::Instance()->MatchPlayer();
  }
  ui.frames(1);
  ui.device().setApplicationPaused(true);
  EXPECT_EQ(room->flushes, 1);
  ui.device().setApplicationPaused(false);
  EXPECT_EQ(room->flushes, 2);
  EXPECT_EQ(room->pauses, (std::vector<bool>{true, false, true, false}))
      << "the room client hears every change itself";
}

}  // namespace
}  // namespace zx::uitest
