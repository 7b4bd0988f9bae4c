// The shop and the chat window against the real server: a guest buys the "Motivate" pack from
// the shop, the server keeps the coins and the pack together, and in a room match with a second
// phone one of the pack's phrases reaches the other phone's seat.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "game/config/enums.h"
#include "game/economy/chat_window_controller.h"
#include "game/match/game_gui_controller.h"
#include "game/match/offline_match.h"
#include "game/scenes/economy_windows.h"
#include "game/session/profile_requests.h"
#include "rules/bot_script.h"
#include "tests/integration/login_client.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

// Adds the ready players as the matchmaking controller does.
struct ReadyCounter : RoomListener {
  void onEvent(uint8_t code, const EventContent&, int) override {
    if (code == toInt(EnumRoom::ReadyToPlay)) ++GameManager::Instance().readyPlayersCount;
  }
};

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

void prepareMatch(LoginClient& c, bool owner) {
  DeviceScope scope(c.device());
  auto& gm = GameManager::Instance();
  RoomClient* room = c.device().service<RoomClient>();
  gm.type = MyGameType::TwoPlayer;
  gm.mode = MyGameMode::Classic;
  gm.payoutCoins = 500;
  gm.requiredPlayers = 2;
  gm.roomOwner = owner;
  gm.offlineMode = false;
  rules::BotScript script;
  if (auto bt = room->roomProperties().find("bt");
      bt != room->roomProperties().end() && rules::parseBotScript(bt->second, script)) {
    gm.botDiceValues = script.dice;
    gm.botDelays = script.delays;
  }
  gm.firstPlayerInGame = 0;
  const auto others = room->otherMembers();
  ASSERT_EQ(others.size(), 1u);
  gm.opponentsIDs[0] = gm.opponentsNames[0] = others[0].name;
  c.device().screens().load("GameScene");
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

  // A room of the two phones, then the match screen on both. The rooms are made by hand, not by
  // a table search: marked as a match in progress, so matchmaking does not leave them.
  for (LoginClient* c : {&a, &b}) c->gm().gameSceneStarted = true;
  ReadyCounter readyA, readyB;
  {
    DeviceScope scope(a.device());
    RoomOptions options;
    options.maxMembers = 2;
    options.properties = {
        {"bt", rules::formatBotScript(match::makeBotScript(a.device().random(), 20))}, {"fp", "0"}};
    a.device().service<RoomClient>()->createRoom("", options);
  }
  RoomClient* roomA = a.device().service<RoomClient>();
  RoomClient* roomB = b.device().service<RoomClient>();
  ASSERT_TRUE(together(
      a, b, [&] { return roomA->inRoom(); }, 10));
  {
    DeviceScope scope(b.device());
    roomB->joinRoom(roomA->roomName());
  }
  ASSERT_TRUE(together(
      a, b,
      [&] { return roomA->memberCount() == 2 && roomB->inRoom() && roomB->memberCount() == 2; },
      10));
  roomA->addListener(readyA);
  roomB->addListener(readyB);
  prepareMatch(a, true);
  prepareMatch(b, false);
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
  roomA->removeListener(readyA);
  roomB->removeListener(readyB);
}

}  // namespace
}  // namespace zx::itest
