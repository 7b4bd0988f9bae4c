/*
 * Checks what a connection must present before the room and chat services serve it, and how the
 * services end one. A Connect with names and a token has to come first; the names are checked
 * before the token, and a failure is answered with an Error and a close. The refusals are tried on
 * new connections, on both services where both apply. The later tests cover what can end a
 * connection after a good connect: undecodable bytes, a second connection of the same player, and
 * shutdown.
 */
#include "tests/server/core_fixture.h"

#include "server/core/realtime_token.h"

namespace zx::server::testing {
namespace {

class RealtimeAuthTest : public CoreTest {};

struct BadConnect {
  const char* what;
  // Run inside the test for each connection, because the tokens depend on the fixture's clock and
  // signer.
  std::function<std::string(RealtimeAuthTest&)> token;
};

TEST_F(RealtimeAuthTest, BadTokensCloseRoomAndChatConnections) {
  const std::vector<BadConnect> cases = {
      {"forged with another secret",
       [](RealtimeAuthTest& t) {
         return TokenSigner("another-secret-another-secret-xx").sign({"P1", kApp, t.clock + 600});
       }},
      {"another player's token", [](RealtimeAuthTest& t) { return t.token("P2"); }},
      {"expired", [](RealtimeAuthTest& t) { return t.token("P1", kApp, -1); }},
      {"garbage", [](RealtimeAuthTest&) { return std::string("not-a-token"); }},
      {"signature of another payload",
       [](RealtimeAuthTest& t) {
         // A token is a payload, a dot and a signature. This one has P1's payload and P2's
         // signature; each half is genuine, but they do not belong together.
         const std::string a = t.token("P1"), b = t.token("P2");
         return a.substr(0, a.find('.')) + b.substr(b.find('.'));
       }},
  };
  for (const auto& c : cases) {
    RoomConn room;
    const ConnectionId rid = core.rooms().open(room);
    core.rooms().receive(rid, rm::Connect{kApp, "1.4", "P1", "P1", c.token(*this)});
    EXPECT_TRUE(room.closed) << c.what;
    EXPECT_EQ(room.last<rm::Error>().code, rm::Errc::BadToken) << c.what;
    EXPECT_TRUE(room.last<rm::Error>().closing) << c.what;

    ChatConn chat;
    const ConnectionId cid = core.chat().open(chat);
    core.chat().receive(cid, ch::Connect{"chat-app", "1.4", "P1", "P1", c.token(*this)});
    EXPECT_TRUE(chat.closed) << c.what;
    EXPECT_EQ(chat.last<ch::Error>().code, ch::Errc::BadToken) << c.what;
  }
  // A refused connection is also forgotten, without a disconnect call from the test.
  EXPECT_EQ(core.rooms().stats().connections, 0u);
  EXPECT_EQ(core.chat().stats().connections, 0u);
}

struct BadNames {
  const char* what;
  std::string appId, appVersion, userId, username;
};

TEST_F(RealtimeAuthTest, ConnectNamesAreCheckedBeforeTheToken) {
  const std::vector<BadNames> cases = {
      {"empty app id", "", "1.4", "P1", "P1"},
      {"empty app version", kApp, "", "P1", "P1"},
      {"empty user id", kApp, "1.4", "", "P1"},
      {"app version over 128 bytes", kApp, std::string(129, '1'), "P1", "P1"},
      {"user name over 128 bytes", kApp, "1.4", "P1", std::string(129, 'n')},
      {"control character in the user name", kApp, "1.4", "P1", "P\r\n1"},
      {"user id not UTF-8", kApp, "1.4", "P\xFF", "P1"},
  };
  for (const auto& c : cases) {
    // The token is made for the same bad names, so the refusal must come from the check of the
    // names and be InvalidRequest, not BadToken.
    const std::string token = this->token(c.userId, c.appId);
    RoomConn room;
    core.rooms().receive(core.rooms().open(room),
                         rm::Connect{c.appId, c.appVersion, c.userId, c.username, token});
    EXPECT_TRUE(room.closed) << c.what;
    EXPECT_EQ(room.last<rm::Error>().code, rm::Errc::InvalidRequest) << c.what;
    ChatConn chat;
    core.chat().receive(core.chat().open(chat),
                        ch::Connect{c.appId, c.appVersion, c.userId, c.username, token});
    EXPECT_TRUE(chat.closed) << c.what;
    EXPECT_EQ(chat.last<ch::Error>().code, ch::Errc::InvalidRequest) << c.what;
  }
}

TEST_F(RealtimeAuthTest, RoomTokenMustBeForTheRoomApp) {
  RoomConn room;
  const ConnectionId id = core.rooms().open(room);
  // The player and the signature are right; only the app in the token differs from the one in the
  // request.
  core.rooms().receive(id, rm::Connect{kApp, "1.4", "P1", "P1", token("P1", "other-app")});
  EXPECT_TRUE(room.closed);
}

TEST_F(RealtimeAuthTest, RequestBeforeConnectCloses) {
  RoomConn room;
  const ConnectionId id = core.rooms().open(room);
  core.rooms().receive(id, rm::JoinLobby{});
  EXPECT_TRUE(room.closed);
  EXPECT_EQ(room.last<rm::Error>().code, rm::Errc::NotAuthenticated);
}

TEST_F(RealtimeAuthTest, UndecodableBytesCloseOnlyThatConnection) {
  RoomClient good = roomClient("G");
  send(good, rm::Create{"r", 2, {}, {}, true, true});
  RoomClient bad = roomClient("B");
  send(bad, rm::Join{"r"});
  const std::vector<std::uint8_t> junk{3, 0, 0, 0, 1, 0x7F, 0};
  // Raw bytes take the transport's way in, where decoding can fail. Such a failure ends the
  // connection, and its room membership goes with it.
  core.rooms().receiveBytes(bad.id, junk);
  EXPECT_TRUE(bad->closed);
  EXPECT_EQ(bad->last<rm::Error>().code, rm::Errc::ProtocolError);
  EXPECT_EQ(good->last<rm::MemberLeft>().actor, 2) << "the closed peer left the room";
  EXPECT_FALSE(good->closed);
  // A good frame through the same entry point shows that the other member's connection still
  // works.
  auto frame = rm::encodeFrame(rm::ClientMessage{rm::RaiseEvent{1, {}}});
  core.rooms().receiveBytes(good.id, frame);
  EXPECT_FALSE(good->closed);
}

TEST_F(RealtimeAuthTest, SecondConnectionOfAPlayerReplacesTheFirst) {
  RoomClient first = roomClient("P");
  RoomClient second = roomClient("P");
  EXPECT_TRUE(first->closed);
  EXPECT_EQ(first->last<rm::Error>().code, rm::Errc::ConnectedElsewhere);
  EXPECT_FALSE(second->closed);
}

TEST_F(RealtimeAuthTest, ShutdownClosesEveryone) {
  RoomClient a = roomClient("A");
  ChatClient b = chatClient("B");
  // Rooms and chat are separate services, so each has to be closed by its own call.
  core.rooms().closeAll("bye");
  core.chat().closeAll("bye");
  EXPECT_TRUE(a->closed);
  EXPECT_EQ(a->last<rm::Error>().code, rm::Errc::ServerShutdown);
  EXPECT_TRUE(b->closed);
}

}  // namespace
}  // namespace zx::server::testing
