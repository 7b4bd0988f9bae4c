// The chat client over the in-memory network and the real chat hub.
#include <gtest/gtest.h>

#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

TEST(ChatClient, WatchersSeeStatusChangesAndGoingOffline) {
  Rig rig;
  // `add` returns a reference into the rig, which keeps each phone on the heap, so `a` stays valid
  // when `b` is added.
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectChat(*p);
  bool listed = false;  // b's presence is for the players on b's friends list
  b.backend().addFriend(
      a.playerId, [&] { listed = true; },
      [&](const BackendError& e) { ADD_FAILURE() << e.code << " " << e.message; });
  ASSERT_TRUE(rig.runUntil([&] { return listed; }));

  b.call([&] { b.chat().subscribe({"invitationsChannel"}); });
  // The answer holds one flag per requested channel, so a single channel gives a list with a
  // single true.
  ASSERT_TRUE(rig.runUntil([&] { return !b.chatLog.subscribed.empty(); }));
  EXPECT_EQ(b.chatLog.subscribed[0], std::vector<bool>{true});

  a.call([&] { a.chat().addFriends({b.playerId}); });
  // `lastStatusOf` gives -1 until a first report arrives, so `>= 0` waits for any report at all
  // and the next check then looks at its value.
  ASSERT_TRUE(rig.runUntil([&] { return a.chatLog.lastStatusOf(b.playerId) >= 0; }));
  EXPECT_EQ(a.chatLog.lastStatusOf(b.playerId),
            ChatStatus::Offline);  // connected but no status set yet

  b.call([&] { b.chat().setOnlineStatus(ChatStatus::Online); });
  ASSERT_TRUE(
      rig.runUntil([&] { return a.chatLog.lastStatusOf(b.playerId) == ChatStatus::Online; }));
  b.chat().setOnlineStatus(ChatStatus::Playing, "in a match");
  ASSERT_TRUE(
      rig.runUntil([&] { return a.chatLog.lastStatusOf(b.playerId) == ChatStatus::Playing; }));
  // `a` watches only `b`, so the newest entry is the one that ended the wait above.
  EXPECT_EQ(a.chatLog.statuses.back().message, "in a match");

  b.chat().disconnect();
  ASSERT_TRUE(
      rig.runUntil([&] { return a.chatLog.lastStatusOf(b.playerId) == ChatStatus::Offline; }));
  // This wait also matters for the reconnect below: the same callback clears `chatLog.connected`,
  // and with the old flag still set `connectChat` would return at once.
  ASSERT_TRUE(rig.runUntil([&] { return !b.chatLog.disconnects.empty(); }));
  EXPECT_EQ(b.chatLog.disconnects[0], DisconnectCause::ClientRequest);

  // No longer watched: further changes are not reported.
  rig.connectChat(b);
  a.chat().removeFriends({b.playerId});
  // Half a second lets the removal, and any report still under way from the reconnect, arrive
  // before the entries are counted.
  rig.runtime.advance(0.5);
  const size_t seen = a.chatLog.statuses.size();
  b.chat().setOnlineStatus(ChatStatus::Away);
  rig.runtime.advance(0.5);
  EXPECT_EQ(a.chatLog.statuses.size(), seen);
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

TEST(ChatClient, PrivateMessagesReachTheRecipientAndEchoToTheSender) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectChat(*p);
  bool listed = false;  // b hears from players on its friends list only
  b.call([&] {
    b.backend().addFriend(
        a.playerId, [&] { listed = true; }, [](const auto&) {});
  });
  ASSERT_TRUE(rig.runUntil([&] { return listed; }));
  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Guest12345678;500;04711234";
  a.call([&] { a.chat().sendPrivateMessage(b.playerId, invite); });
  // The two copies travel separately, so both logs must have an entry before index 0 is read.
  ASSERT_TRUE(
      rig.runUntil([&] { return !b.chatLog.privates.empty() && !a.chatLog.privates.empty(); }));
  EXPECT_EQ(b.chatLog.privates[0].sender, a.playerId);
  EXPECT_EQ(b.chatLog.privates[0].text, invite);
  EXPECT_EQ(a.chatLog.privates[0].sender, a.playerId);  // the echo, which the game ignores
  EXPECT_EQ(a.chatLog.privates[0].text, invite);
  EXPECT_EQ(a.chatLog.privates[0].channel, b.chatLog.privates[0].channel);
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

TEST(ChatClient, ALostConnectionIsReportedAndCanBeReopened) {
  Rig rig;
  Phone& a = rig.add("a");
  rig.connectChat(a);
  // `cut` returns how many connections it dropped. Only the chat is open here, so it is 1.
  EXPECT_EQ(rig.net.cut("a"), 1);
  ASSERT_TRUE(rig.runUntil([&] { return !a.chatLog.disconnects.empty(); }));
  EXPECT_EQ(a.chatLog.disconnects[0], DisconnectCause::ConnectionLost);
  EXPECT_FALSE(a.chat().isConnected());
  // The player id is already known, so this reuses the first login's id and token.
  rig.connectChat(a);
  EXPECT_TRUE(a.chat().isConnected());
}

}  // namespace
}  // namespace zx::services::testing
