/*
 * Exercises the chat hub through clients connected to a core within the test, covering presence,
 * private messages and input checks. A test connects clients, sends messages as they would, and
 * reads back what each client has recorded, so what a client received stays there until it is
 * cleared. Who may see or reach whom depends on one friends list: that of the player being watched
 * or written to, not that of the one asking. The lists are filled either through backend requests,
 * which need a logged-in account, or directly on the hub, where plain ids are enough.
 */
#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using ch::Status;

class ChatHubTest : public CoreTest {
 protected:
  // The id is the name a chat client connects under and others list. The ticket authorises backend
  // requests made as that player.
  struct Account {
    std::string id;
    std::string ticket;
  };
  Account account(const std::string& customId) {
    // Any answer other than a login response makes std::get throw, which fails the test here
    // instead of letting it run on with an empty id.
    auto login = core.backend().handle("", bk::LoginWithCustomIdRequest{customId, true});
    const auto& r = std::get<bk::LoginResponse>(login);
    return {r.playerId, r.sessionTicket};
  }
  // `owner` puts `other` on its friends list, through the backend as a client would.
  void befriend(const Account& owner, const Account& other) {
    // A fatal assertion leaves only this helper, not the calling test, and it needs a function
    // returning void. After a failure the test goes on with the list unchanged, so read this
    // failure before the later ones.
    ASSERT_TRUE(std::holds_alternative<bk::Empty>(
        core.backend().handle(owner.ticket, bk::AddFriendRequest{other.id})));
  }
  void unfriend(const Account& owner, const Account& other) {
    ASSERT_TRUE(std::holds_alternative<bk::Empty>(
        core.backend().handle(owner.ticket, bk::RemoveFriendRequest{other.id})));
  }
};

TEST_F(ChatHubTest, SubscribeIsAnswered) {
  ChatClient a = chatClient("A");
  send(a, ch::Subscribe{{"invitationsChannel"}});
  EXPECT_EQ(a->last<ch::Subscribed>().channels, std::vector<std::string>{"invitationsChannel"});
}

TEST_F(ChatHubTest, WatchersGetCurrentStatusEveryChangeAndOfflineOnDisconnect) {
  // B lists both A and C, which entitles both to see B. C's client connects only later, to check
  // the status given on adding.
  const Account A = account("a"), B = account("b"), C = account("c");
  befriend(B, A);
  befriend(B, C);
  ChatClient a = chatClient(A.id);
  send(a, ch::AddFriends{{B.id}});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline) << "B not connected yet";

  ChatClient b = chatClient(B.id);
  send(b, ch::SetStatus{Status::Online, false, ""});
  EXPECT_EQ(a->last<ch::StatusUpdate>().userId, B.id);
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Online);

  // B set its status before this client existed, so the update can only be the answer to
  // AddFriends, not a broadcast of a change.
  ChatClient late = chatClient(C.id);
  send(late, ch::AddFriends{{B.id}});
  EXPECT_EQ(late->last<ch::StatusUpdate>().status, Status::Online) << "current status when added";

  send(b, ch::SetStatus{Status::Playing, true, "match"});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Playing);
  EXPECT_EQ(a->last<ch::StatusUpdate>().message, "match");

  send(b, ch::SetStatus{Status::Invisible, false, ""});
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline) << "invisible looks offline";
  // Back to Online first, so that the Offline expected below must come from the disconnect and not
  // from the invisible step.
  send(b, ch::SetStatus{Status::Online, false, ""});

  const auto before = a->all<ch::StatusUpdate>().size();
  core.chat().disconnect(b.id);
  EXPECT_EQ(a->all<ch::StatusUpdate>().size(), before + 1);
  EXPECT_EQ(a->last<ch::StatusUpdate>().status, Status::Offline);
  EXPECT_EQ(late->last<ch::StatusUpdate>().status, Status::Offline);
}

TEST_F(ChatHubTest, OnlyPlayersOnTheWatchedPlayersListSeeItsPresence) {
  const Account owner = account("owner"), listed = account("listed"),
                stranger = account("stranger"), admirer = account("admirer");
  befriend(owner, listed);
  befriend(admirer, owner);  // one-way, the other way round: gives the admirer nothing
  ChatClient o = chatClient(owner.id);
  send(o, ch::SetStatus{Status::LookingForGroup, true, "at table 3"});
  ChatClient l = chatClient(listed.id), s = chatClient(stranger.id), a = chatClient(admirer.id);
  for (ChatClient* c : {&l, &s, &a}) send(*c, ch::AddFriends{{owner.id}});

  EXPECT_EQ(l->last<ch::StatusUpdate>().status, Status::LookingForGroup);
  EXPECT_EQ(l->last<ch::StatusUpdate>().message, "at table 3");
  // A watcher who is not listed gets the same answer as for an absent player: Offline, with no
  // message. Clearing afterwards lets the checks below see only what the next change sends.
  for (ChatClient* c : {&s, &a}) {
    EXPECT_EQ((*c)->last<ch::StatusUpdate>().status, Status::Offline);
    EXPECT_FALSE((*c)->last<ch::StatusUpdate>().hasMessage);
    (*c)->clear();
  }
  send(o, ch::SetStatus{Status::Playing, true, "match"});
  EXPECT_EQ(l->last<ch::StatusUpdate>().status, Status::Playing);
  EXPECT_FALSE(s->has<ch::StatusUpdate>()) << "changes do not reach strangers either";
  EXPECT_FALSE(a->has<ch::StatusUpdate>());
}

TEST_F(ChatHubTest, ChangesOfTheFriendsListTakeEffectAtOnce) {
  const Account owner = account("owner"), other = account("other");
  ChatClient o = chatClient(owner.id);
  send(o, ch::SetStatus{Status::Online, false, ""});
  ChatClient w = chatClient(other.id);
  send(w, ch::AddFriends{{owner.id}});
  // The owner is online, but its list does not name the watcher yet.
  EXPECT_EQ(w->last<ch::StatusUpdate>().status, Status::Offline);

  // The watcher sends nothing more from here on. Its earlier AddFriends still stands, and the
  // change of the list itself must push the new status to it.
  befriend(owner, other);
  EXPECT_EQ(w->last<ch::StatusUpdate>().status, Status::Online)
      << "shown as soon as the owner lists the watcher";
  unfriend(owner, other);
  EXPECT_EQ(w->last<ch::StatusUpdate>().status, Status::Offline)
      << "and hidden as soon as it is off the list";
  // With the record empty, a single update from either the status change or the disconnect would
  // fail the check.
  w->clear();
  send(o, ch::SetStatus{Status::Away, false, ""});
  core.chat().disconnect(o.id);
  EXPECT_FALSE(w->has<ch::StatusUpdate>());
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
  // Sets B's list directly, so "A" and "B" need no accounts.
  core.chat().setFriends("B", {"A"});
  send(a, ch::SendPrivate{"B", "INVITE_TO_PLAY_PRIVATE;A;500;01234567"});
  const auto got = b->last<ch::PrivateMessage>();
  EXPECT_EQ(got.sender, "A");
  EXPECT_EQ(got.text, "INVITE_TO_PLAY_PRIVATE;A;500;01234567");
  EXPECT_EQ(got.channel, "A:B");
  EXPECT_EQ(a->last<ch::PrivateMessage>().sender, "A") << "echo";
  EXPECT_FALSE(c->has<ch::PrivateMessage>());

  send(a, ch::SendPrivate{"Nobody", "hello?"});
  EXPECT_EQ(a->last<ch::PrivateMessage>().text, "hello?")
      << "echoed even when the target is offline";
  send(a, ch::SendPrivate{"A", "self"});
  // One each for the sends to B, to Nobody and to A itself. Delivering the last both as a message
  // and as its echo would make four.
  EXPECT_EQ(a->all<ch::PrivateMessage>().size(), 3u) << "a message to oneself arrives once";
}

// A forged invitation from a stranger would open a dialog on the target's screen.
TEST_F(ChatHubTest, PrivateMessagesReachOnlyPlayersWhoListedTheSender) {
  const Account target = account("target"), friendOfHers = account("friend"),
                stranger = account("stranger"), admirer = account("admirer");
  befriend(target, friendOfHers);
  befriend(admirer, target);  // listing her gives the admirer no right to message her
  ChatClient t = chatClient(target.id), f = chatClient(friendOfHers.id),
             s = chatClient(stranger.id), a = chatClient(admirer.id);
  // The text names the real friend as the inviter, although others send it. What counts is the
  // sending connection, not what the text claims.
  const std::string forged = "INVITE_TO_PLAY_PRIVATE;" + friendOfHers.id + ";500;01234567";
  for (ChatClient* from : {&s, &a}) {
    send(*from, ch::SendPrivate{target.id, forged});
    EXPECT_EQ((*from)->last<ch::PrivateMessage>().text, forged) << "the echo as always";
    // The sender gets its echo and no error, so nothing in the reply shows that the message was
    // withheld.
    EXPECT_FALSE((*from)->has<ch::Error>());
  }
  EXPECT_FALSE(t->has<ch::PrivateMessage>());
  // One from the stranger and one from the admirer.
  EXPECT_EQ(core.chat().stats().privateMessagesWithheld, 2u);

  send(f, ch::SendPrivate{target.id, "hello"});
  EXPECT_EQ(t->last<ch::PrivateMessage>().sender, friendOfHers.id);
  // The same one-way listing seen from the other side: it lets the target write to the admirer.
  send(t, ch::SendPrivate{admirer.id, "hi"});
  EXPECT_EQ(a->last<ch::PrivateMessage>().text, "hi") << "the admirer listed her";
  unfriend(target, friendOfHers);
  t->clear();
  send(f, ch::SendPrivate{target.id, "again"});
  EXPECT_FALSE(t->has<ch::PrivateMessage>()) << "off the list, at once";
}

TEST_F(ChatHubTest, TextsMustBeUtf8AndNamesWithoutControlCharacters) {
  ChatClient a = chatClient("A");
  ChatClient b = chatClient("B");
  // B lists A, so a private message that passed the checks would really arrive and be noticed
  // below.
  core.chat().setFriends("B", {"A"});
  // Each case breaks one rule. A lone E9 byte starts a sequence that never continues, and ED A0 80
  // would encode the surrogate U+D800. C2 9B is well-formed UTF-8 but stands for the control
  // character U+009B, so a check of the encoding alone would let it through.
  const std::vector<std::pair<const char*, ch::ClientMessage>> cases = {
      {"private text not UTF-8", ch::SendPrivate{"B", "caf\xE9"}},
      {"target with a newline", ch::SendPrivate{"B\n", "hi"}},
      {"status message not UTF-8",
       ch::SetStatus{Status::Online, true, "\xED\xA0\x80"}},  // a surrogate
      {"channel with a control character", ch::Subscribe{{"invitations\x07"}}},
      {"friend id with a bidi-free C1 control", ch::AddFriends{{"B\xC2\x9B"}}},
  };
  for (const auto& [what, message] : cases) {
    a->clear();
    b->clear();
    send(a, message);
    EXPECT_EQ(a->last<ch::Error>().code, ch::Errc::InvalidRequest) << what;
    EXPECT_FALSE(a->closed) << what;
    EXPECT_FALSE(b->has<ch::PrivateMessage>() || a->has<ch::Subscribed>() ||
                 a->has<ch::StatusUpdate>())
        << what;
  }
  // The counterpart that must pass: a line break is refused in a name but allowed in a text, and
  // so is a four-byte character.
  send(a, ch::SendPrivate{"B", "line one\nline two \xF0\x9F\x8E\xB2"});
  EXPECT_EQ(b->last<ch::PrivateMessage>().text, "line one\nline two \xF0\x9F\x8E\xB2");
}

TEST_F(ChatHubTest, OverLongMessageIsRefusedWithoutClosing) {
  ChatClient a = chatClient("A");
  ChatClient b = chatClient("B");
  // Plain ASCII, so only the length is wrong. A message withheld for want of a listing brings an
  // echo and no error, so the error here tells the two apart.
  send(a, ch::SendPrivate{"B", std::string(5000, 'x')});
  EXPECT_EQ(a->last<ch::Error>().code, ch::Errc::InvalidRequest);
  EXPECT_FALSE(a->closed);
  EXPECT_FALSE(b->has<ch::PrivateMessage>());
}

}  // namespace
}  // namespace zx::server::testing
