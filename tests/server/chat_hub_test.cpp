#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using ch::Status;

class ChatHubTest : public CoreTest {};

TEST_F(ChatHubTest, SubscribeIsAnswered) {
  ChatClient a = chatClient("A");
  send(a, ch::Subscribe{{"invitationsChannel"}});
  EXPECT_EQ(a->last<ch::Subscribed>().channels, std::vector<std::string>{"invitationsChannel"});
}

TEST_F(ChatHubTest, WatchersGetCurrentStatusEveryChangeAndOfflineOnDisconnect) {
  ChatClient a = chatClient("A");
  send(a, ch::AddFriends{{"B"}});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline) << "B not connected yet";

  ChatClient b = chatClient("B");
  send(b, ch::SetStatus{Status::Online, false, ""});
  EXPECT_EQ(a->last<ch::StatusUpdate>().userId, "B");
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Online);

  ChatClient late = chatClient("C");
  send(late, ch::AddFriends{{"B"}});
  EXPECT_EQ(late->last<ch::StatusUpdate>().status, Status::Online) << "current status when added";

  send(b, ch::SetStatus{Status::Playing, true, "match"});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Playing);
  EXPECT_EQ(a->last<ch::StatusUpdate>().message, "match");

  send(b, ch::SetStatus{Status::Invisible, false, ""});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline) << "invisible looks offline";
  send(b, ch::SetStatus{Status::Online, false, ""});

  const auto before = a->all<ch::StatusUpdate>().size();
  core.chat().disconnect(b.id);
  EXPECT_EQ(a->all<ch::StatusUpdate>().size(), before + 1);
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline);
  EXPECT_EQ(late->last<ch::StatusUpdate>().status, Status::Offline);
}

TEST_F(ChatHubTest, RemovedFriendIsNoLongerReported) {
  ChatClient a = chatClient("A");
  ChatClient b = chatClient("B");
  send(a, ch::AddFriends{{"B"}});
  send(a, ch::RemoveFriends{{"B"}});
  a->clear();
  send(b, ch::SetStatus{Status::Online, false, ""});
  EXPECT_FALSE(a->has<ch::StatusUpdate>());
}

TEST_F(ChatHubTest, PrivateMessageGoesToRecipientAndEchoesToSender) {
  ChatClient a = chatClient("A");
  ChatClient b = chatClient("B");
  ChatClient c = chatClient("C");
  send(a, ch::SendPrivate{"B", "INVITE_TO_PLAY_PRIVATE;A;500;01234567"});
  const auto got = b->last<ch::PrivateMessage>();
  EXPECT_EQ(got.sender, "A");
  EXPECT_EQ(got.text, "INVITE_TO_PLAY_PRIVATE;A;500;01234567");
  EXPECT_EQ(got.channel, "A:B");
  EXPECT_EQ(a->last<ch::PrivateMessage>().sender, "A") << "echo";
  EXPECT_FALSE(c->has<ch::PrivateMessage>());

  send(a, ch::SendPrivate{"Nobody", "hello?"});
  EXPECT_EQ(a->last<ch::PrivateMessage>().text, "hello?") << "echoed even when the target is offline";
  send(a, ch::SendPrivate{"A", "self"});
  EXPECT_EQ(a->all<ch::PrivateMessage>().size(), 3u) << "a message to oneself arrives once";
}

TEST_F(ChatHubTest, OverLongMessageIsRefusedWithoutClosing) {
  ChatClient a = chatClient("A");
  ChatClient b = chatClient("B");
  send(a, ch::SendPrivate{"B", std::string(5000, 'x')});
  EXPECT_EQ(a->last<ch::Error>().code, ch::Errc::InvalidRequest);
  EXPECT_FALSE(a->closed);
  EXPECT_FALSE(b->has<ch::PrivateMessage>());
}

}  // namespace
}  // namespace zx::server::testing
