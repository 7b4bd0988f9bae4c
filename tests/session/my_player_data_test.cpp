/*
 * Checks the player record, a wrapper that reads typed values out of a map of text. The
 * constructor takes the map and a flag; with the flag set it also writes the player's avatar and
 * name into the current device's GameManager. Getters fall back to fixed values when a key is
 * missing or unreadable. UpdateUserData() changes the local copy at once and passes on to the
 * backend the keys that a client may write. Tests of the avatar need the container with the
 * pictures in the scene before the record is built.
 */
#include "game/session/my_player_data.h"

#include <climits>

#include "game/session/game_manager.h"
#include "game/session/static_game_variables_controller.h"
#include "tests/session/session_fixture.h"

namespace zx {
namespace {

using MyPlayerDataTest = SessionTest;

// A default-constructed record has no data at all, which differs from one built on an empty map.
// The game count shows the difference: -1 here, 0 for the empty map.
TEST_F(MyPlayerDataTest, RecordWithoutDataGivesTheFallbacks) {
  MyPlayerData none;
  EXPECT_FALSE(none.hasData());
  EXPECT_EQ(none.GetCoins(), 0);
  EXPECT_EQ(none.GetPlayedGamesCount(), -1);
  EXPECT_EQ(none.GetEmoji(), "error");
  EXPECT_EQ(none.GetPlayerName(), "Error");
  EXPECT_EQ(none.GetTotalEarnings(), 0);
  EXPECT_EQ(none.GetChats(), "");
}

TEST_F(MyPlayerDataTest, MissingKeysGiveNeutralValues) {
  MyPlayerData empty(UserData{}, false);
  EXPECT_EQ(empty.GetCoins(), 0);
  EXPECT_EQ(empty.GetPlayedGamesCount(), 0) << "only a record without data reads -1";
  EXPECT_EQ(empty.GetTotalEarnings(), 0);
  EXPECT_EQ(empty.GetTwoPlayerWins(), 0);
  EXPECT_EQ(empty.GetFourPlayerWins(), 0);
  EXPECT_EQ(empty.GetAvatarIndex(), "");
  EXPECT_EQ(empty.GetChats(), "");
  EXPECT_EQ(empty.GetEmoji(), "error");
  EXPECT_EQ(empty.GetPlayerName(), "Error");
}

// The whole text has to be a number, with a sign and surrounding spaces allowed: " 42 " gives 42,
// but "12x" gives nothing instead of 12. Values out of range are clamped and not rejected, so
// 2147483648, one more than INT_MAX, becomes INT_MAX.
TEST(ParseProfileInt, Cases) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"5000", 5000},
      {"-250", -250},
      {" 42 ", 42},
      {"+7", 7},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12x", std::nullopt},
      {"1.5", std::nullopt},
      {"-", std::nullopt},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483648", INT_MAX},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parseProfileInt(text), expected) << '"' << text << '"';
}

// Where the parser finds no number, the getter turns that into 0. A bad value does not affect its
// neighbours: TwoPlayerWins still reads 3.
TEST_F(MyPlayerDataTest, TextThatIsNotANumberReadsZero) {
  MyPlayerData d(userData({{"Coins", "lots"}, {"GamesPlayed", ""}, {"TwoPlayerWins", "3"}}), false);
  EXPECT_EQ(d.GetCoins(), 0);
  EXPECT_EQ(d.GetPlayedGamesCount(), 0);
  EXPECT_EQ(d.GetTwoPlayerWins(), 3);
}

// Adds the container in which the record's constructor looks up avatars. With three pictures the
// valid indexes are 0 to 2. The scene owns the controller, so vars must not be used once its
// object has been destroyed.
class MyRecordTest : public SessionTest {
 protected:
  MyRecordTest() {
    SceneObject& holder = device.scene().create("StaticGameVariablesContainer");
    vars = &holder.add<StaticGameVariablesController>();
    vars->avatars = {picture("a0"), picture("a1"), picture("a2")};
  }
  StaticGameVariablesController* vars;
};

TEST_F(MyRecordTest, LocalRecordSetsAvatarAndName) {
  GameManager& gm = GameManager::Instance();
  // Building the record with true is the whole action; the session is filled by the constructor.
  MyPlayerData mine(userData({{"AvatarIndex", "2"}, {"PlayerName", "Ann"}}), true);
  EXPECT_EQ(gm.avatarMy, vars->avatars[2]);
  EXPECT_EQ(gm.nameMy, "Ann");
}

TEST_F(MyRecordTest, FacebookAvatarIndexUsesTheDownloadedPicture) {
  GameManager& gm = GameManager::Instance();
  gm.facebookAvatar = picture("fb");
  // The value "fb" is a marker, not an index: it selects gm.facebookAvatar, which therefore has to
  // be set before the record is built. PlayerName is left out, so the name becomes the fallback
  // "Error".
  MyPlayerData mine(userData({{"AvatarIndex", "fb"}}), true);
  EXPECT_EQ(gm.avatarMy, gm.facebookAvatar);
  EXPECT_EQ(gm.nameMy, "Error");
}

TEST_F(MyRecordTest, UnusableAvatarIndexLeavesTheAvatarUnset) {
  // "3" is one past the last of the three pictures and "-1" lies below the first. "x" and the
  // empty text are not numbers, and they do not fall back to picture 0 although the integer
  // getters would read them as 0.
  for (const char* index : {"3", "-1", "x", ""}) {
    GameManager& gm = GameManager::Instance();
    // The session outlives the loop's rounds, so the avatar is cleared to keep one round from
    // hiding the result of the next.
    gm.avatarMy = nullptr;
    MyPlayerData mine(userData({{"AvatarIndex", index}, {"PlayerName", "Ann"}}), true);
    EXPECT_EQ(gm.avatarMy, nullptr) << index;
    EXPECT_EQ(gm.nameMy, "Ann");
  }
}

TEST_F(MyRecordTest, MissingContainerLeavesTheAvatarUnset) {
  vars->object().destroy();
  // The step completes the removal, so the constructor below finds no container. The name does not
  // depend on it and is still set.
  step();
  MyPlayerData mine(userData({{"AvatarIndex", "1"}, {"PlayerName", "Ann"}}), true);
  EXPECT_EQ(GameManager::Instance().avatarMy, nullptr);
  EXPECT_EQ(GameManager::Instance().nameMy, "Ann");
}

// With the flag false the constructor leaves the session alone; otherwise an opponent's record
// would overwrite the local player's name and picture.
TEST_F(MyRecordTest, OpponentRecordTouchesNoSession) {
  MyPlayerData theirs(userData({{"AvatarIndex", "1"}, {"PlayerName", "Bob"}}), false);
  EXPECT_EQ(GameManager::Instance().avatarMy, nullptr);
  EXPECT_EQ(GameManager::Instance().nameMy, "");
}

TEST_F(MyPlayerDataTest, UpdateChangesKnownKeysAtOnceAndSendsAllButTheBackendsOwn) {
  backend->addPlayer("me", {{"Coins", "100"}});
  MyPlayerData d(userData({{"Coins", "100"}}), false);
  // The three keys take different paths. Coins is known locally and becomes 150 there, but is not
  // sent. GamesPlayed is not sent either. AvatarIndex is missing locally, so it is sent without
  // being added. The backend's Coins therefore stay at 100 while the record shows 150.
  d.UpdateUserData({{"Coins", "150"}, {"GamesPlayed", "4"}, {"AvatarIndex", "1"}});
  EXPECT_EQ(d.GetCoins(), 150);
  EXPECT_FALSE(d.hasKey("AvatarIndex")) << "keys missing locally are not added";
  const auto* call = backend->last("updateUserData");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->changes, (MyPlayerData::Changes{{"AvatarIndex", "1"}}))
      << "the coins and the statistics are the backend's: it refuses a merge of them";
  EXPECT_EQ(call->permission, UserDataPermission::Public);
  step();
  EXPECT_EQ(backend->value("me", "AvatarIndex"), "1");
  EXPECT_EQ(backend->value("me", "Coins"), "100");
}

// When no key is left after the backend's own are taken out, no request is made at all, not even
// an empty one. SetBackendValue() is the way in for values that the backend has answered with, and
// unlike UpdateUserData() it adds a missing key.
TEST_F(MyPlayerDataTest, AnUpdateOfOnlyTheBackendsKeysSendsNothing) {
  MyPlayerData d(userData({{"Coins", "100"}, {"Chats", ""}}), false);
  d.UpdateUserData(
      {{"Coins", "1"}, {"Chats", ";'1'"}, {"Emoji", ";'0'"}, {"FortuneWheelLastFreeTime", "5"}});
  EXPECT_EQ(backend->count("updateUserData"), 0);
  d.SetBackendValue("Emoji", ";'2'");
  EXPECT_EQ(d.GetEmoji(), ";'2'") << "an answer of the backend is added when missing";
}

TEST_F(MyPlayerDataTest, FailedUpdateKeepsTheOptimisticValue) {
  MyPlayerData d(userData({{"Coins", "100"}}), false);
  backend->failOperation("updateUserData");
  d.UpdateUserData({{"Coins", "40"}});
  step();
  EXPECT_EQ(d.GetCoins(), 40);
  EXPECT_EQ(backend->value("me", "Coins"), std::nullopt);
}

TEST_F(MyPlayerDataTest, UpdateWithoutBackendStillChangesLocally) {
  // With no backend provided the sending part is skipped, and the local change still takes place.
  device.provide<Backend>(nullptr);
  MyPlayerData d(userData({{"Coins", "100"}}), false);
  d.UpdateUserData({{"Coins", "40"}});
  EXPECT_EQ(d.GetCoins(), 40);
}

TEST_F(MyPlayerDataTest, InitialDataInItsOrder) {
  // The clock is read without a step before the data is built, so both see the same tick and can
  // be compared exactly.
  const std::string now = std::to_string(device.time().localNowTicks());
  using V = MyPlayerData::OrderedValues;
  // The result is an ordered list and not a map, so the comparison fixes the sequence as well as
  // the values.
  EXPECT_EQ(MyPlayerData::InitialUserData(false), (V{{"TotalEarnings", "0"},
                                                     {"Chats", ""},
                                                     {"Emoji", ""},
                                                     {"Coins", "5000"},
                                                     {"AvatarIndex", "0"},
                                                     {"GamesPlayed", "0"},
                                                     {"TwoPlayerWins", "0"},
                                                     {"FourPlayerWins", "0"},
                                                     {"TitleFirstLogin", "1"},
                                                     {"FortuneWheelLastFreeTime", now}}));
  auto fb = MyPlayerData::InitialUserData(true);
  // A Facebook account differs at positions 3 and 4: 20000 coins instead of 5000, and the marker
  // "fb" instead of picture 0.
  EXPECT_EQ(fb[3], (std::pair<std::string, std::string>{"Coins", "20000"}));
  EXPECT_EQ(fb[4], (std::pair<std::string, std::string>{"AvatarIndex", "fb"}));
}

TEST_F(MyPlayerDataTest, LastFortuneTimeIsReadWhenPresent) {
  MyPlayerData d(userData({{"FortuneWheelLastFreeTime", "638000000000000000"}}), false);
  EXPECT_EQ(d.GetLastFortuneTime(), "638000000000000000");
  EXPECT_EQ(backend->count("updateUserData"), 0);
}

TEST_F(MyPlayerDataTest, MissingLastFortuneTimeIsNowAndKeptLocally) {
  step(30);  // the clock has moved on since the device started
  const int64_t now = device.time().localNowTicks();
  // Both kinds of empty record are covered, the empty map and the one without data. Each answers
  // with the current time as text, and neither sends anything.
  for (bool withData : {true, false}) {
    MyPlayerData d = withData ? MyPlayerData(UserData{}, false) : MyPlayerData();
    EXPECT_EQ(d.GetLastFortuneTime(), std::to_string(now));
  }
  EXPECT_EQ(backend->count("updateUserData"), 0) << "the wheel's time is the backend's to write";
}

}  // namespace
}  // namespace zx
