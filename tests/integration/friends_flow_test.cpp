// Friends over the real server: a friend request from a match, presence both ways, private-room
// invitations over the chat service and the way back after the server went away.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "game/config/prefs_keys.h"
#include "tests/integration/friends_phones.h"
#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

namespace fs = std::filesystem;

class FriendsFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()) << server.log(); }
  std::string dir() {
    const fs::path d = fs::path(server.dir()) / "phones";
    fs::create_directories(d);
    return d.string();
  }
  ServerProcess server;
};

TEST_F(FriendsFlow, AFriendRequestFromAMatchAcceptedShowsBothOnlineThenOfflineWhenOneQuits) {
  Phones phones(server.port(), dir(), 2);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  const std::string a = phones.id(0), b = phones.id(1);
  ASSERT_TRUE(phones.meetInMatch()) << server.log();

  // A taps B's avatar and asks from the small menu.
  {
    DeviceScope scope(phones[0].device());
    phones.gui(0)->ButtonClick(b);
  }
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "PlayerInfoWindow/AddFriend"); }));
  phones.press(0, "PlayerInfoWindow/AddFriend");
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "AddedFriendWindow"); }));
  EXPECT_EQ(phones.textOf(0, "AddedFriendWindow/Text"), GameGUIController::kFriendRequestSentText);

  // B sees who asks and accepts.
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(1, "FriendRequestDialog"); }))
      << server.log();
  EXPECT_NE(phones.textOf(1, "FriendRequestDialog/Panel/Text").find(" want to add you to Friends"),
            std::string::npos);
  phones.press(1, "FriendRequestAccept");
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(1, "FriendAddedWindow"); }));

  // Both are friends now and see each other online.
  EXPECT_TRUE(phones.runUntil([&] {
    return phones.statusSeen(0, b) == "2" && phones.statusSeen(1, a) == "2";
  })) << "A sees B: '"
      << phones.statusSeen(0, b) << "', B sees A: '" << phones.statusSeen(1, a) << "'";

  // B quits: A sees B offline.
  phones.phones[1].reset();
  phones.phones.pop_back();
  EXPECT_TRUE(phones.runUntil([&] { return phones.statusSeen(0, b) == "0"; }));
}

TEST_F(FriendsFlow, TheServerGoneWhileInTheMenuShowsTheDialogAndRetryReachesTheMenuWhenItIsBack) {
  Phones phones(server.port(), dir(), 1);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  const std::string id = phones.id(0);
  server.kill(SIGKILL);
  server.wait(std::chrono::seconds(5));
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));
  EXPECT_EQ(phones[0].device().screens().current(), "LoginSplash");
  // A retry while the server is still away ends in the dialog again.
  phones.press(0, "ConnectionLostRetry");
  EXPECT_FALSE(phones[0].connectionLost());
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));

  ASSERT_TRUE(server.restartOnSamePort()) << server.log();
  phones.press(0, "ConnectionLostRetry");
  EXPECT_TRUE(phones.shown(0, "ReconnectingWindow"));
  ASSERT_TRUE(phones.runUntil([&] { return phones[0].onMenu(); }, 30)) << server.log();
  EXPECT_EQ(phones.id(0), id) << "the same guest, without a restart of the client";
  EXPECT_FALSE(phones[0].connectionLost());
  EXPECT_FALSE(phones.shown(0, "ReconnectingWindow"));
}

TEST_F(FriendsFlow, AMatchThatLosesTheServerSaysWhatBecameOfTheStakeBeforeTheLoginScreen) {
  Phones phones(server.port(), dir(), 2);
  ASSERT_TRUE(phones.logInAll()) << server.log();
  ASSERT_TRUE(phones.meetInMatch()) << server.log();
  phones.run(1);  // the stakes are charged
  server.kill(SIGKILL);
  server.wait(std::chrono::seconds(5));
  ASSERT_TRUE(phones.runUntil([&] { return phones.shown(0, "MatchConnectionLostDialog"); }, 30));
  EXPECT_EQ(phones[0].device().screens().current(), "GameScene") << "not dropped silently";
  const std::string text = phones.textOf(0, "MatchConnectionLostDialog/Panel/Text");
  EXPECT_NE(text.find("stake of 500 coins"), std::string::npos) << text;
  phones.press(0, "MatchConnectionLostOk");
  ASSERT_TRUE(
      phones.runUntil([&] { return phones[0].device().screens().current() == "LoginSplash"; }));
  EXPECT_TRUE(phones.runUntil([&] { return phones[0].connectionLost(); }, 30));
}

}  // namespace
}  // namespace zx::itest
