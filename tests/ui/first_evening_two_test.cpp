// A first evening of two players, each on a window client driven through input events (taps, typed
// text and the back key through the client's input router), against the real zandorix-server on
// loopback: both log in as guests, meet at a table for coins, one asks the other to be friends
// from the match and the other accepts once the match is over, the friends window shows them
// online, then one makes a private room, the other joins it with the code and they play it out.
// At the end both games still run on the menu and every coin figure on screen is the server's.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "apps/zandorix-sim/real_time_pace.h"
#include "engine/headless/headless.h"
#include "game/config/coin_text.h"
#include "game/match/game_gui_controller.h"
#include "game/online/control_avatars.h"
#include "game/online/login_screen_refs.h"
#include "game/online/match_finding_view.h"
#include "game/online/online_manager.h"
#include "game/session/game_manager.h"
#include "server/store/sqlite_store.h"
#include "services/services.h"
#include "tests/integration/server_process.h"
#include "tests/ui/ui_fixture.h"

namespace zx::uitest {
namespace {

// Virtual seconds per real second: a login on the real clock, the search slow enough that the
// second player is seated before the 10 s wait brings a bot, the matches fast.
constexpr double kLoginPace = 1, kMenuPace = 4, kMatchPace = 40;

class TwoPlayersEvening : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
        << server.log();
    a.runtime().addStepHook([this](double now) { pace(now); });
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port());
    for (UiDevice* p : {&a, &b}) {
      ASSERT_TRUE(services::provideNetworkServices(p->device(), url));
      // Made with the device before it had services: the login screen makes it again.
      online::OnlineManager::Instance(p->device())->object().destroy();
    }
    a.frames(1);
  }

  void setPace(double scale) { pace.setScale(scale, a.runtime().now()); }
  // One frame of both phones, each with its autopilot on a board.
  void step() {
    a.runtime().step();
    a.pilotStep();
    b.pilotStep();
  }
  bool until(const std::function<bool()>& done, double virtualSeconds) {
    const double end = a.runtime().now() + virtualSeconds;
    while (a.runtime().now() < end) {
      if (done()) return true;
      step();
    }
    return done();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  static std::string screen(UiDevice& p) { return p.device().screens().current(); }
  static bool shows(UiDevice& p, std::string_view name) {
    SceneObject* o = p.find(name);
    return o && o->activeInHierarchy();
  }
  void tap(UiDevice& p, std::string_view name) {
    SceneObject* o = p.find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(p.tap(*o)) << name << " takes the tap";
    frames(2);
  }
  // Taps `name` once it is on the screen and nothing covers it.
  void tapWhenReady(UiDevice& p, std::string_view name, double seconds = 15) {
    const bool ready = until(
        [&] {
          p.refresh();
          SceneObject* o = p.find(name);
          return o && o->activeInHierarchy() && o->get<Button>() &&
                 p.list().widgetAt(o->worldPosition()) == o->get<Button>();
        },
        seconds);
    if (!ready) {
      p.screenshot(p.device().name() + "_" + std::string(name) + "_covered");
      SceneObject* o = p.find(name);
      Component* w = o ? p.list().widgetAt(o->worldPosition()) : nullptr;
      FAIL() << p.device().name() << ": " << name << " never takes a tap"
             << (o && !o->activeInHierarchy() ? " (hidden)" : "")
             << (w ? ", " + w->object().name() + " covers it" : std::string());
    }
    tap(p, name);
  }
  void back(UiDevice& p) {
    p.refresh();
    {
      DeviceScope scope(p.device());
      p.input().backKey();
    }
    frames(2);
  }
  bool onMenu(UiDevice& p) {
    DeviceScope scope(p.device());
    return screen(p) == "MenuScene" && GameManager::Instance().myPlayerData.hasData();
  }
  std::string id(UiDevice& p) {
    return online::OnlineManager::Instance(p.device())->backendPlayerId;
  }
  GameGUIController* gui(UiDevice& p) {
    if (screen(p) != "GameScene") return nullptr;
    SceneObject* o = p.find("GameGUI");
    return o ? o->get<GameGUIController>() : nullptr;
  }
  RoomClient& room(UiDevice& p) { return *p.device().service<RoomClient>(); }
  int seated(UiDevice& p) {
    DeviceScope scope(p.device());
    return GameManager::Instance().currentPlayersCount;
  }
  std::string findingStatus(UiDevice& p) {
    SceneObject* finding = p.find("MatchPlayersCanvas");
    auto* view = finding ? finding->get<online::MatchFindingView>() : nullptr;
    return view ? view->status() : std::string();
  }

  void logIn(UiDevice& p) {
    DeviceScope scope(p.device());
    ASSERT_TRUE(p.tap(online::LoginScreenRefs::of(p.device()).guestLoginButton->object()));
  }
  // From the match screen to the results on both phones.
  void playBothToTheResults() {
    ASSERT_TRUE(until([&] { return gui(a) && gui(b); }, 60)) << server.log();
    setPace(kMatchPace);
    ASSERT_TRUE(
        until([&] { return gui(a)->FinishWindowActive && gui(b)->FinishWindowActive; }, 3 * 3600))
        << server.log();
    setPace(kMenuPace);
  }
  // From the results back to the menu by EXIT, on both phones.
  void leaveBothResults() {
    for (UiDevice* p : {&a, &b}) ASSERT_NO_FATAL_FAILURE(tapWhenReady(*p, "ExitResults"));
    ASSERT_TRUE(until([&] { return onMenu(a) && onMenu(b); }, 30));
    frames(10);
  }
  // The other phone's seat on this phone's board: its avatar button.
  SceneObject* opponentSeat(UiDevice& p) {
    for (int s = 1; s < 4; ++s)
      if (SceneObject* seat = p.find("Player" + std::to_string(s));
          seat && p.drawn(seat->findChild("Frame")))
        if (SceneObject* button = seat->findChild("Button")) return button;
    return nullptr;
  }

  itest::ServerProcess server;
  sim::RealTimePace pace;
  UiDevice a{21, 540, 960};
  UiDevice b{a, "ui2", 22, 1080, 1920};
};

TEST_F(TwoPlayersEvening, ATableAFriendAndAPrivateRoomEndWithTheServersCoinsOnBothScreens) {
  a.open("LoginSplash");
  b.open("LoginSplash");
  setPace(kLoginPace);
  logIn(a);
  logIn(b);
  ASSERT_TRUE(until([&] { return onMenu(a) && onMenu(b); }, 30)) << server.log();
  setPace(kMenuPace);
  frames(10);
  ASSERT_NE(id(a), id(b));

  // A table for coins: the same two-seat table, 500 a seat; the second player sits down.
  tap(a, "TwoPlayerMenuButton");
  tap(a, "PlayButton");
  ASSERT_TRUE(until([&] { return room(a).inRoom(); }, 10)) << server.log();
  tap(b, "TwoPlayerMenuButton");
  tap(b, "PlayButton");
  // Until the match starts, both read the same line about the full table.
  int comparedFrames = 0;
  ASSERT_TRUE(until(
      [&] {
        if (gui(a) || gui(b)) return gui(a) && gui(b);
        if (seated(a) >= 2 && seated(b) >= 2) {
          ++comparedFrames;
          EXPECT_EQ(findingStatus(a), findingStatus(b));
        }
        return false;
      },
      20))
      << server.log();
  EXPECT_GT(comparedFrames, 0);
  {
    DeviceScope scope(a.device());
    ASSERT_EQ(GameManager::Instance().opponentsIDs[0], id(b)) << "a person, not a bot";
  }

  // A asks B to be friends from B's seat; B, playing, gets the request after the match.
  frames(30);
  SceneObject* seat = opponentSeat(a);
  ASSERT_NE(seat, nullptr);
  ASSERT_TRUE(a.tap(*seat));
  ASSERT_TRUE(until([&] { return shows(a, "AddFriend"); }, 5));
  ASSERT_TRUE(a.tap(*a.find("PlayerInfoWindow")->findChild("AddFriend")));
  ASSERT_TRUE(until([&] { return shows(a, "AddedFriendWindow"); }, 10)) << server.log();
  ASSERT_TRUE(a.tap(*a.find("AddedFriendWindow")->findChild("Close")));
  ASSERT_TRUE(until([&] { return gui(b)->heldFriendRequests() == 1; }, 20)) << server.log();
  EXPECT_FALSE(shows(b, "FriendRequestDialog")) << "not over a running match";
  ASSERT_NO_FATAL_FAILURE(playBothToTheResults());
  ASSERT_TRUE(until([&] { return shows(b, "FriendRequestDialog"); }, 10))
      << "the request shows once the match is over";
  b.screenshot("two_players_friend_request");
  ASSERT_NO_FATAL_FAILURE(tapWhenReady(b, "FriendRequestAccept"));
  ASSERT_TRUE(until([&] { return shows(b, "FriendAddedWindow"); }, 10)) << server.log();
  back(b);
  EXPECT_FALSE(shows(b, "FriendAddedWindow"));
  ASSERT_NO_FATAL_FAILURE(leaveBothResults());

  // The friends window: each sees the other, online; the back key closes it.
  tap(a, "FriendsButton");
  ASSERT_TRUE(until(
      [&] {
        a.refresh();
        return shows(a, "FriendsMenu") && a.text("Online") != nullptr;
      },
      20))
      << server.log();
  a.screenshot("two_players_friends");
  back(a);
  EXPECT_FALSE(shows(a, "FriendsMenu"));

  // A private room: A makes it, B joins with its code, A starts.
  tap(a, "PrivateRoomButton");
  tap(a, "PlayButton");
  std::string code;
  ASSERT_TRUE(until(
      [&] {
        code = room(a).inRoom() ? room(a).roomName() : std::string();
        return code.size() == 8;
      },
      20))
      << server.log();
  tap(b, "PrivateRoomButton");
  tap(b, "JoinByCodeButton");
  ASSERT_TRUE(shows(b, "PrivateCodeField"));
  tap(b, "PrivateCodeField");
  {
    DeviceScope scope(b.device());
    b.input().type(code);
  }
  tap(b, "PrivateCodeJoin");
  ASSERT_TRUE(until([&] { return room(b).inRoom() && room(a).memberCount() == 2; }, 20))
      << server.log();
  ASSERT_TRUE(until(
      [&] {
        a.refresh();
        Button* start = a.find("StartButtonPrivate")->get<Button>();
        return start && start->canBePressed() && a.drawn(a.find("StartButtonPrivate"));
      },
      10));
  a.screenshot("two_players_private_room");
  tap(a, "StartButtonPrivate");
  ASSERT_NO_FATAL_FAILURE(playBothToTheResults());
  ASSERT_NO_FATAL_FAILURE(leaveBothResults());

  // Both still run, on the menu, showing what the server booked.
  for (UiDevice* p : {&a, &b}) {
    EXPECT_FALSE(headless::systemOf(p->device()).quitRequested);
    EXPECT_EQ(screen(*p), "MenuScene");
  }
  const std::string idA = id(a), idB = id(b);
  int64_t shownA = 0, shownB = 0;
  {
    DeviceScope scope(a.device());
    shownA = GameManager::Instance().myPlayerData.GetCoins();
  }
  {
    DeviceScope scope(b.device());
    shownB = GameManager::Instance().myPlayerData.GetCoins();
  }
  a.refresh();
  b.refresh();
  EXPECT_NE(a.text(coinText(shownA)), nullptr);
  EXPECT_NE(b.text(coinText(shownB)), nullptr);
  a.screenshot("two_players_end");
  server.kill(SIGTERM);
  ASSERT_EQ(server.wait(std::chrono::seconds(10)), 0);
  auto opened = server::openSqliteStore(server.dir() + "/zandorix.sqlite3");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<server::AccountStore>>(opened));
  auto& store = *std::get<std::unique_ptr<server::AccountStore>>(opened);
  EXPECT_EQ(store.getUserData(idA).value["Coins"].value, std::to_string(shownA));
  EXPECT_EQ(store.getUserData(idB).value["Coins"].value, std::to_string(shownB));
  EXPECT_EQ(shownA + shownB, 2 * 5000) << "each match's stakes went to its winner";
}

}  // namespace
}  // namespace zx::uitest
