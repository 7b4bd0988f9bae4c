/*
 * Checks the session object that holds a device's choices, room state and references to screens.
 * The tests reach it through GameManager::Instance(), which answers for the device that is current
 * at the call, so a DeviceScope is what switches sessions. They follow the object from its
 * defaults on first access, through separation between devices, to a reset that clears part of it.
 * The last ones cover references to scene objects that have been destroyed and stored switches
 * that were never written.
 */
#include "game/session/game_manager.h"

#include "game/config/static_strings.h"
#include "tests/session/session_fixture.h"

namespace zx {
namespace {

using GameManagerTest = SessionTest;

TEST_F(GameManagerTest, FirstAccessCreatesTheSessionWithItsDefaults) {
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(&gm, &GameManager::Instance());
  EXPECT_FALSE(gm.myPlayerData.hasData());
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  EXPECT_EQ(gm.mode, MyGameMode::Classic);
  EXPECT_EQ(gm.payoutCoins, 15000000);
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_FLOAT_EQ(gm.playerTime, 20.0f);
  EXPECT_EQ(gm.GameScene, "GameScene");
  EXPECT_EQ(gm.invitationID, "");
  // The opponent lists start with three blank entries instead of being empty, so indexes 0 to 2
  // are valid before anyone has joined.
  EXPECT_EQ(gm.opponentsNames, std::vector<std::string>(3));
  EXPECT_EQ(gm.opponentsIDs, std::vector<std::string>(3));
  ASSERT_EQ(gm.opponentsAvatars.size(), 3u);
  for (const auto& a : gm.opponentsAvatars) EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(gm.botDiceValues.empty() && gm.botDelays.empty());
  EXPECT_TRUE(gm.friendsIDForStatus.empty() && gm.friendsStatuses.empty());
  EXPECT_EQ(gm.miniGame, nullptr);
  EXPECT_FALSE(gm.iWon || gm.iDraw);
}

TEST_F(GameManagerTest, EachDeviceHasItsOwnSession) {
  EngineDevice& other = runtime.add(deviceConfig("other", 8));
  GameManager& mine = GameManager::Instance();
  mine.nameMy = "mine";
  // The value differs from the default of 15000000, so a session shared by mistake would show up
  // in the check on the other device.
  mine.payoutCoins = 500;
  GameManager* theirs = nullptr;
  {
    DeviceScope otherScope(other);
    theirs = &GameManager::Instance();
    EXPECT_EQ(theirs->nameMy, "");
    EXPECT_EQ(theirs->payoutCoins, 15000000);
    theirs->nameMy = "theirs";
  }
  EXPECT_NE(&mine, theirs);
  EXPECT_EQ(&GameManager::Instance(), &mine);
  EXPECT_EQ(mine.nameMy, "mine");
  step();
  // The session belongs to the device and not to the scope: the pointer taken inside the scope
  // still reads the same data after it has ended and a frame has run.
  EXPECT_EQ(theirs->nameMy, "theirs");
}

// The fields are first moved away from their defaults, so that both clearing and keeping can be
// seen. The opponent lists get the wrong lengths 4, 1 and 1 on purpose: the reset has to bring
// back three blank entries, not just blank the ones present.
TEST_F(GameManagerTest, ResetAllDataClearsTheRoomButKeepsTheChoice) {
  GameManager& gm = GameManager::Instance();
  gm.nameMy = "me";
  gm.type = MyGameType::FourPlayer;
  gm.mode = MyGameMode::Quick;
  gm.payoutCoins = 50000;
  gm.requiredPlayers = 2;
  gm.roomOwner = true;
  gm.playerObjects.push_back(std::make_shared<PlayerObject>("bot", "_BOT1", nullptr));
  gm.gameSceneStarted = true;
  gm.readyPlayersCount = 4;
  gm.opponentsNames = {"a", "b", "c", "d"};
  gm.opponentsIDs = {"_BOT1"};
  gm.opponentsAvatars = {picture("x")};
  gm.currentPlayersCount = 3;
  gm.opponentDisconnected = gm.offlineMode = gm.stopTimer = true;

  gm.resetAllData();

  EXPECT_FALSE(gm.gameSceneStarted);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_EQ(gm.opponentsNames, std::vector<std::string>(3));
  EXPECT_EQ(gm.opponentsIDs, std::vector<std::string>(3));
  EXPECT_EQ(gm.opponentsAvatars, std::vector<PictureRef>(3));
  EXPECT_EQ(gm.currentPlayersCount, 0);
  EXPECT_FALSE(gm.opponentDisconnected || gm.offlineMode || gm.stopTimer);

  // These survive the reset. roomOwner and playerObjects are among them, so code that starts a new
  // room cannot rely on resetAllData() to clear those two.
  EXPECT_EQ(gm.nameMy, "me");
  EXPECT_EQ(gm.type, MyGameType::FourPlayer);
  EXPECT_EQ(gm.mode, MyGameMode::Quick);
  EXPECT_EQ(gm.payoutCoins, 50000);
  EXPECT_EQ(gm.requiredPlayers, 2);
  EXPECT_TRUE(gm.roomOwner);
  EXPECT_EQ(gm.playerObjects.size(), 1u);
}

// The session does not keep a screen alive. Once the object is destroyed and a step has passed,
// the reference reads null, and controllerOf() returns null for it as well, so callers have to
// check before use.
TEST_F(GameManagerTest, ScreenReferencesDieWithTheirObjects) {
  struct Marker : Component {};
  GameManager& gm = GameManager::Instance();
  SceneObject& menu = device.scene().create("InitMenu");
  menu.add<Marker>();
  gm.initMenuScript = &menu;
  EXPECT_NE(controllerOf<Marker>(gm.initMenuScript), nullptr);
  menu.destroy();
  step();
  EXPECT_EQ(gm.initMenuScript.get(), nullptr);
  EXPECT_EQ(controllerOf<Marker>(gm.initMenuScript), nullptr);
}

TEST_F(GameManagerTest, SettingsSwitchesNeverWrittenReadAsOn) {
  for (const char* key :
       {StaticStrings::SoundsKey, StaticStrings::VibrationsKey, StaticStrings::NotificationsKey,
        StaticStrings::FriendsRequestsKey, StaticStrings::PrivateRoomKey})
    EXPECT_EQ(device.prefs().getInt(key), 0) << key;
}

}  // namespace
}  // namespace zx
