/*
 * Drives the profile requests against an in-memory backend and checks both the device's local
 * player record and what the backend stored or was asked. A test usually seeds the backend,
 * sometimes the local record too, makes a request and calls step() so that the answer is
 * delivered. Expectations before step() show what must happen at once or must still be unchanged;
 * those after it show the effect of the answer. The local record is reached through the current
 * device's GameManager, so the active DeviceScope decides which record is meant.
 */
#include "game/session/profile_requests.h"

#include "game/session/game_manager.h"
#include "game/session/pack_list.h"
#include "game/session/static_game_variables_controller.h"
#include "tests/session/session_fixture.h"

namespace zx {
namespace {

class ProfileTest : public SessionTest {
 protected:
  // Returns a reference, so a test can replace the whole record by assignment as well as read it.
  MyPlayerData& mine() { return GameManager::Instance().myPlayerData; }
  // The local record as loaded at login.
  void haveProfile(MyPlayerData::Changes values) {
    // Seeds both sides with the same values, so a later difference between record and backend
    // comes from the request under test.
    backend->addPlayer("me", values);
    UserData data;
    for (auto& [k, v] : values) data[k].value = v;
    mine() = MyPlayerData(std::move(data), false);
  }
};

TEST(PackList, ItemsAndOwnership) {
  EXPECT_EQ(packListItem(0), ";'0'");
  EXPECT_EQ(packListItem(12), ";'12'");
  const std::string list = packListItem(2) + packListItem(10);
  EXPECT_EQ(list, ";'2';'10'");
  EXPECT_TRUE(packListOwns(list, 2));
  EXPECT_TRUE(packListOwns(list, 10));
  EXPECT_FALSE(packListOwns(list, 1)) << "the index is matched in quotes, not as a digit";
  EXPECT_FALSE(packListOwns(list, 0));
  EXPECT_FALSE(packListOwns("", 0));
}

TEST_F(ProfileTest, BuyingPacksTakesTheListAndBalanceFromTheBackendsAnswer) {
  // Chat pack 0 costs 1000, so 7000 becomes 6000. The next three requests leave together: two cost
  // more than the balance and are refused, and the 5000 emoji pack brings it to 1000. A refusal
  // must not disturb the requests sent beside it.
  haveProfile({{"Coins", "7000"}, {"Chats", ""}, {"Emoji", ""}});
  profile::updateBoughtChats(0);
  EXPECT_EQ(mine().GetChats(), "") << "nothing changes before the answer";
  step();
  EXPECT_EQ(mine().GetChats(), ";'0'");
  EXPECT_EQ(mine().GetCoins(), 6000);
  profile::updateBoughtChats(5);   // 250000: refused, nothing changes
  profile::UpdateBoughtEmojis(3);  // 50000: refused
  profile::UpdateBoughtEmojis(1);  // 5000
  step();
  EXPECT_EQ(mine().GetChats(), ";'0'");
  EXPECT_EQ(mine().GetEmoji(), ";'1'");
  EXPECT_EQ(mine().GetCoins(), 1000);
  EXPECT_EQ(backend->value("me", "Chats"), ";'0'");
  EXPECT_EQ(backend->value("me", "Coins"), "1000");
  EXPECT_EQ(backend->count("updateUserData"), 0) << "the backend's keys are never merged";
}

TEST_F(ProfileTest, AddCoinsOnlyReadsTheBackendsBalance) {
  haveProfile({{"Coins", "5000"}});
  // The backend already holds the 200, so the request must end at 5200; adding its argument to the
  // backend's balance would give 5400.
  backend->setValue("me", "Coins", "5200");  // booked by the backend (a wheel prize)
  profile::addCoinsRequest(200);
  step();
  EXPECT_EQ(mine().GetCoins(), 5200);
  EXPECT_EQ(backend->count("updateUserData"), 0);
}

TEST_F(ProfileTest, NewAccountDataLeavesTheCoinsToTheBackend) {
  profile::setInitNewAccountData(false);
  EXPECT_FALSE(mine().hasData());
  // Inspected before any step(), because the call is recorded when it is sent, not when it is
  // answered.
  const auto* call = backend->last("updateUserData");
  ASSERT_NE(call, nullptr);
  // The avatar and the first-login mark; the coins, packs, wheel time and statistics are the
  // backend's.
  EXPECT_EQ(call->changes.size(), 2u);
  EXPECT_FALSE(call->changes.count("Coins"));
  EXPECT_FALSE(call->changes.count("GamesPlayed"));
  EXPECT_EQ(call->changes.at("AvatarIndex"), "0");
  EXPECT_EQ(backend->count("initialCoins"), 1);

  // One step delivers the earlier requests as well as this load, so the loaded record already
  // shows the backend's 5000 coins and zero games.
  bool loaded = false;
  profile::getPlayerDataRequest([&] { loaded = true; });
  step();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(mine().GetCoins(), 5000);
  EXPECT_EQ(mine().GetPlayedGamesCount(), 0);
  EXPECT_EQ(mine().GetAvatarIndex(), "0");
}

TEST_F(ProfileTest, FacebookAccountStartsWithItsOwnValues) {
  // The token goes straight into the store; no link request is made. The account must then start
  // with 20000 coins instead of the 5000 expected in the test above.
  backend->store().find("me")->socialToken = "fb-token";
  profile::setInitNewAccountData(true);
  step();
  EXPECT_EQ(backend->value("me", "Coins"), "20000");
  EXPECT_EQ(backend->value("me", "AvatarIndex"), "fb");
  EXPECT_EQ(backend->value("me", "TitleFirstLogin"), "1");
}

TEST_F(ProfileTest, FirstTitleLoginInitialisesOnlyAFreshProfile) {
  backend->addPlayer("me", {});
  profile::CheckIfFirstTitleLogin("me", false);
  step();
  EXPECT_EQ(backend->value("me", "Coins"), "5000");
  EXPECT_EQ(backend->value("me", "TitleFirstLogin"), "1");

  // 77 is neither starting amount, so a second initialisation would show. The call counts are
  // cleared because the first check has already recorded its own.
  backend->setValue("me", "Coins", "77");
  backend->clearCalls();
  profile::CheckIfFirstTitleLogin("me", false);
  step(2);
  EXPECT_EQ(backend->count("updateUserData"), 0);
  EXPECT_EQ(backend->count("initialCoins"), 0);
  EXPECT_EQ(backend->value("me", "Coins"), "77");
}

TEST_F(ProfileTest, FailedFirstLoginCheckChangesNothing) {
  backend->addPlayer("me", {});
  // A failed read must not be taken for a missing first-login mark, or an existing account could
  // be given starting values. The two steps leave room for a follow-up write to show up.
  backend->failOperation("getUserData", "ServiceUnavailable", 1);
  profile::CheckIfFirstTitleLogin("me", false);
  step(2);
  EXPECT_EQ(backend->count("updateUserData"), 0);
}

TEST_F(ProfileTest, LoadingTheProfileReplacesTheRecordAndSetsNameAndAvatar) {
  SceneObject& holder = device.scene().create("StaticGameVariablesContainer");
  auto& vars = holder.add<StaticGameVariablesController>();
  // Two pictures are needed: index "1" must pick the second, and a fallback to the first would be
  // noticed.
  vars.avatars = {picture("a0"), picture("a1")};
  backend->addPlayer("me", {{"Coins", "900"}, {"PlayerName", "Ann"}, {"AvatarIndex", "1"}});
  backend->setValue("me", "Private", "p", /*isPublic=*/false);
  mine() = MyPlayerData(userData({{"Coins", "1"}}), false);

  bool loaded = false;
  profile::getPlayerDataRequest([&] { loaded = true; });
  EXPECT_EQ(mine().GetCoins(), 1) << "replaced only when the answer arrives";
  step();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(mine().GetCoins(), 900);
  EXPECT_TRUE(mine().hasKey("Private")) << "one's own private records are readable";
  EXPECT_EQ(GameManager::Instance().nameMy, "Ann");
  EXPECT_EQ(GameManager::Instance().avatarMy, vars.avatars[1]);
}

TEST_F(ProfileTest, FailedProfileLoadKeepsTheOldRecord) {
  mine() = MyPlayerData(userData({{"Coins", "1"}}), false);
  backend->failNext(1, "NotAuthenticated");
  bool loaded = false;
  std::string failure;
  profile::getPlayerDataRequest([&] { loaded = true; },
                                [&](const BackendError& e) { failure = e.code; });
  step();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(failure, "NotAuthenticated");
  EXPECT_EQ(mine().GetCoins(), 1);
}

TEST_F(ProfileTest, ProfileLoadWithoutBackendReportsFailure) {
  // No step() follows: without a backend no answer can come, so the failure callback has to run
  // inside the request itself.
  device.provide<Backend>(nullptr);
  std::string failure;
  profile::getPlayerDataRequest({}, [&](const BackendError& e) { failure = e.code; });
  EXPECT_EQ(failure, "NoBackend");
}

TEST_F(ProfileTest, AnswersLandOnTheDeviceThatAsked) {
  EngineDevice& other = runtime.add(deviceConfig("other", 3));
  // The two backends share one store but keep separate logins, so each device loads its own player
  // from the same data.
  auto otherBackend = std::make_shared<testing::FakeBackend>(backend->sharedStore());
  other.provide<Backend>(otherBackend);
  otherBackend->loginAs("you");
  backend->addPlayer("me", {{"PlayerName", "Ann"}});
  backend->addPlayer("you", {{"PlayerName", "Bob"}});

  profile::getPlayerDataRequest();
  {
    DeviceScope otherScope(other);
    profile::getPlayerDataRequest();
  }
  // The other device's scope has closed by now, so the phone's is current. Each answer still has
  // to be applied to the device that asked, or Bob's name would land in the phone's GameManager.
  step();
  EXPECT_EQ(GameManager::Instance().nameMy, "Ann");
  DeviceScope otherScope(other);
  EXPECT_EQ(GameManager::Instance().nameMy, "Bob");
}

}  // namespace
}  // namespace zx
