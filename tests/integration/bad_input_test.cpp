// Bad input gets a clear error and the server keeps serving everyone else.
#include <gtest/gtest.h>

#include <thread>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

// Builds a raw frame by hand so that it can be wrong. The size is four bytes, lowest first, and
// counts the version, opcode and body but not itself: version 1, opcode 6 and one zero byte give
// 03 00 00 00 01 06 00. A declared size replaces the true one without changing the bytes that
// follow.
std::vector<std::uint8_t> frame(std::uint8_t version, std::uint8_t opcode,
                                std::vector<std::uint8_t> body,
                                std::optional<std::uint32_t> declaredSize = std::nullopt) {
  const std::uint32_t size = declaredSize.value_or(static_cast<std::uint32_t>(body.size() + 2));
  std::vector<std::uint8_t> out = {std::uint8_t(size),
                                   std::uint8_t(size >> 8),
                                   std::uint8_t(size >> 16),
                                   std::uint8_t(size >> 24),
                                   version,
                                   opcode};
  for (std::uint8_t b : body) out.push_back(b);
  return out;
}

// Two members in a room who must keep working whatever the others send.
class BadInput : public ::testing::Test {
 protected:
  // Flags go straight to the server's command line. A failed assertion leaves only this method,
  // not the calling test, and the clients not yet connected stay null.
  void start(std::vector<std::string> flags = {}) {
    ASSERT_TRUE(server_.start(flags)) << server_.log();
    auto a = loginPlayer(server_.port(), "bystander-a");
    auto b = loginPlayer(server_.port(), "bystander-b");
    ASSERT_TRUE(a && b);
    a_ = connectRoom(server_.port(), *a);
    b_ = connectRoom(server_.port(), *b);
    ASSERT_TRUE(a_ && b_);
    ASSERT_TRUE(a_->send(rm::Create{"bystanders", 2, {}, {}, true, true}));
    // The creator must be in the room before the other asks for it by name, or the join could
    // arrive before the room exists.
    ASSERT_TRUE(a_->waitRoom<rm::Joined>());
    ASSERT_TRUE(b_->send(rm::Join{"bystanders"}));
    ASSERT_TRUE(b_->waitRoom<rm::Joined>());
  }
  // Runs after each test of the fixture and is where the promise to the others is checked: an
  // event sent by one bystander must still reach the other with its content intact. With no first
  // client the start failed early and there is nothing to check.
  void TearDown() override {
    if (!a_) return;
    ASSERT_TRUE(a_->send(rm::RaiseEvent{7, std::int32_t(42)})) << "bystander lost its connection";
    auto e = b_->waitRoom<rm::Event>();
    ASSERT_TRUE(e) << "the server stopped serving the others";
    EXPECT_EQ(std::get<std::int32_t>(e->content), 42);
  }
  // Gives null when either the login or the connection fails, so callers assert on the result
  // before using it.
  std::unique_ptr<WsClient> connected(const std::string& customId) {
    auto p = loginPlayer(server_.port(), customId);
    return p ? connectRoom(server_.port(), *p) : nullptr;
  }
  // The next frame is a closing Error with `code`, and the connection then closes.
  static void expectClosedWith(WsClient& ws, rm::Errc code, const std::string& context) {
    auto error = ws.waitRoom<rm::Error>();
    ASSERT_TRUE(error) << context;
    EXPECT_EQ(error->code, code) << context << ": " << error->message;
    EXPECT_TRUE(error->closing) << context;
    EXPECT_FALSE(error->message.empty()) << context;
    // The error frame alone is not enough; the connection must really end after it.
    EXPECT_TRUE(ws.waitClosed().closed) << context;
  }

  // Declared before the clients, so they are destroyed first and the server object outlives their
  // connections.
  ServerProcess server_;
  std::unique_ptr<WsClient> a_, b_;
};

TEST_F(BadInput, MalformedFramesCloseOnlyTheirConnectionWithProtocolError) {
  start();
  // A valid frame to cut short: the truncated case drops its last two bytes while its header still
  // declares the full size.
  auto event = rm::encodeFrame(rm::ClientMessage{rm::RaiseEvent{1, std::int32_t(5)}});
  auto trailing = frame(1, 0x06, {0x00});  // Leave has no fields
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Each entry breaks one rule of the framing or of a message's fields. The oversized one declares
  // 200 although only four bytes follow the size: version, opcode and two of body. The empty
  // message has no header at all.
  const std::vector<Case> cases = {
      {"truncated header", {0x05, 0x00}},
      {"truncated body", std::vector<std::uint8_t>(event.begin(), event.end() - 2)},
      {"size beyond the message", frame(1, 0x09, {0x01, 0x00}, 200)},
      {"unknown version", frame(9, 0x06, {})},
      {"unknown opcode", frame(1, 0x3F, {})},
      {"server opcode from a client", frame(1, 0x41, {0x00, 0x00})},
      {"impossible bool", frame(1, 0x08, {0x05, 0x02})},
      {"unknown content kind", frame(1, 0x09, {0x01, 0x07})},
      {"trailing bytes", trailing},
      {"empty message", {}},
  };
  // Every case needs its own login and connection, since the refusal closes the one it was sent
  // on.
  for (const auto& c : cases) {
    auto ws = connected(std::string("malformed-") + c.name);
    ASSERT_TRUE(ws) << c.name;
    ASSERT_TRUE(ws->sendBytes(c.bytes)) << c.name;
    expectClosedWith(*ws, rm::Errc::ProtocolError, c.name);
  }
}

TEST_F(BadInput, TextMessagesAndRequestsBeforeConnectAreRefused) {
  start();
  auto text = connected("texter");
  ASSERT_TRUE(text && text->sendText("hello"));
  expectClosedWith(*text, rm::Errc::ProtocolError, "text message");

  // This client opens the socket but never sends Connect, so its first request comes from nobody
  // the server knows.
  WsClient anonymous;
  ASSERT_TRUE(anonymous.connect(server_.port(), "/v1/room"));
  ASSERT_TRUE(anonymous.send(rm::JoinRandom{}));
  expectClosedWith(anonymous, rm::Errc::NotAuthenticated, "before connect");
}

TEST_F(BadInput, OversizeMessageIsClosedWithMessageTooBig) {
  start({"--max-frame-bytes", "1024"});
  auto ws = connected("big");
  ASSERT_TRUE(ws);
  // 2000 characters of content exceed the 1024 bytes allowed, before any framing is counted.
  ASSERT_TRUE(ws->send(rm::RaiseEvent{1, std::string(2000, 'x')}));
  auto closed = ws->waitClosed();
  EXPECT_TRUE(closed.closed);
  // 1009 is the WebSocket close code for a message too big. The refusal is read from the close
  // itself, not from an Error frame as in the other tests.
  EXPECT_EQ(closed.code, 1009);
}

TEST_F(BadInput, ForgedExpiredOrAnotherPlayersRealtimeTokenIsRefused) {
  start();
  auto mallory = loginPlayer(server_.port(), "mallory");
  auto victim = loginPlayer(server_.port(), "victim");
  ASSERT_TRUE(mallory && victim);
  std::string forged = mallory->token;
  // Changes the last character to one that is certain to differ: A becomes B, anything else
  // becomes A.
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    rm::Connect connect;
  };
  // Only one thing is wrong in each entry. The second pairs the victim's ids with a token issued
  // to someone else, and the last has a good token and matching ids but names another application.
  const std::vector<Case> cases = {
      {"forged signature", {kAppId, "1.4", mallory->playerId, mallory->playerId, forged}},
      {"another player's token",
       {kAppId, "1.4", victim->playerId, victim->playerId, mallory->token}},
      {"garbage", {kAppId, "1.4", mallory->playerId, mallory->playerId, "not-a-token"}},
      {"another application",
       {"other-app", "1.4", mallory->playerId, mallory->playerId, mallory->token}},
  };
  // Opens a bare socket and sends the case's own Connect, because the usual helper would identify
  // the player correctly.
  for (const auto& c : cases) {
    WsClient ws;
    ASSERT_TRUE(ws.connect(server_.port(), "/v1/room")) << c.name;
    ASSERT_TRUE(ws.send(c.connect)) << c.name;
    expectClosedWith(ws, rm::Errc::BadToken, c.name);
  }
  // The chat service checks the same way.
  WsClient chat;
  ASSERT_TRUE(chat.connect(server_.port(), "/v1/chat"));
  ASSERT_TRUE(chat.send(
      protocol::chat::Connect{kAppId, "1.4", victim->playerId, victim->playerId, mallory->token}));
  // Checked by hand because the fixture's helper reads only room messages, and chat has its own
  // error type and codes.
  auto error = chat.waitChat<protocol::chat::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, protocol::chat::Errc::BadToken);
  EXPECT_TRUE(error->closing);
}

// Not part of the fixture: its start needs two players connected with valid tokens, which a
// lifetime of zero rules out.
TEST(BadInputExpiry, ExpiredSessionAndRealtimeTokenAreRefused) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--session-ttl-s", "0", "--realtime-token-ttl-s", "0"}))
      << server.log();
  HttpClient http(server.port());
  auto login = http.post("/v1/login/custom-id", {{"customId", "short-lived"}});
  // The login itself succeeds; the ticket it returns has already run out when the next request
  // uses it.
  ASSERT_EQ(login.status, 200);
  auto r = http.post("/v1/user-data/get", nlohmann::json::object(), login.body["sessionTicket"]);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.body.value("error", ""), "SessionExpired");

  // A second server with an ordinary session lifetime, so that the login can complete and only the
  // realtime token is stale.
  ServerProcess tokens;
  ASSERT_TRUE(tokens.start({"--realtime-token-ttl-s", "0"})) << tokens.log();
  auto p = loginPlayer(tokens.port(), "stale-token");
  ASSERT_TRUE(p);
  WsClient ws;
  ASSERT_TRUE(ws.connect(tokens.port(), "/v1/room"));
  ASSERT_TRUE(ws.send(roomConnect(*p)));
  auto error = ws.waitRoom<rm::Error>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, rm::Errc::BadToken);
  // Forged and foreign tokens get the same code, so the text is what shows that the expiry was the
  // reason.
  EXPECT_NE(error->message.find("expired"), std::string::npos) << error->message;
}

TEST_F(BadInput, HttpRequestsWithoutValidTicketOrWithBadBodiesGetJsonErrors) {
  start();
  auto p = loginPlayer(server_.port(), "http-user");
  ASSERT_TRUE(p);
  HttpClient http(server_.port());
  struct Case {
    const char* name;
    std::string method, path, body, authorization;
    int status;
    const char* error;
  };
  // The unknown route carries no ticket and still gets 404, not 401. The wrong method carries a
  // good ticket, so the method is the only thing left to refuse.
  const std::vector<Case> cases = {
      {"no ticket", "POST", "/v1/user-data/get", "{}", "", 401, "NotAuthenticated"},
      {"unknown ticket", "POST", "/v1/user-data/get", "{}", "Bearer 00ff", 401, "NotAuthenticated"},
      {"not bearer", "POST", "/v1/user-data/get", "{}", "Basic " + p->ticket, 401,
       "NotAuthenticated"},
      {"not JSON", "POST", "/v1/user-data/update", "{data:", "Bearer " + p->ticket, 400,
       "InvalidRequest"},
      {"wrong type", "POST", "/v1/user-data/update", R"({"data":{"k":5}})", "Bearer " + p->ticket,
       400, "InvalidRequest"},
      {"unknown route", "POST", "/v1/nothing", "{}", "", 404, "RouteNotFound"},
      {"wrong method", "GET", "/v1/user-data/get", "", "Bearer " + p->ticket, 405,
       "MethodNotAllowed"},
      {"plain HTTP to a WebSocket endpoint", "GET", "/v1/room", "", "", 426, "UpgradeRequired"},
  };
  for (const auto& c : cases) {
    auto r = http.request(c.method, c.path, c.body, c.authorization);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.raw;
    // A missing field reads as an empty string, which fails the comparison with the case's name
    // instead of throwing.
    EXPECT_EQ(r.body.value("error", ""), c.error) << c.name;
    EXPECT_FALSE(r.body.value("message", "").empty()) << c.name;
  }
  // 300 * 1024 is 307200 bytes. The body isn't JSON either, so a 413 and not a 400 shows that the
  // size is what was refused.
  auto huge = http.request("POST", "/v1/user-data/update", std::string(300 * 1024, 'x'),
                           "Bearer " + p->ticket);
  EXPECT_EQ(huge.status, 413);
}

TEST_F(BadInput, APlayerWritesOnlyTheirOwnDataAndKeysAndValuesAreBounded) {
  start();
  auto alice = loginPlayer(server_.port(), "alice");
  auto bob = loginPlayer(server_.port(), "bob");
  ASSERT_TRUE(alice && bob);
  HttpClient http(server_.port());
  // Gives the other player a known value first, so that an overwrite by the request below would
  // show.
  ASSERT_EQ(
      http.post("/v1/user-data/update", {{"data", {{"AvatarIndex", "100"}}}}, bob->ticket).status,
      200);

  // A request naming another player still writes only the caller's data.
  auto r = http.post("/v1/user-data/update",
                     {{"playerId", bob->playerId}, {"data", {{"AvatarIndex", "999999"}}}},
                     alice->ticket);
  EXPECT_EQ(r.status, 200);
  // Reading does honour the player named in the body, while the update above ignored it. That lets
  // one player's ticket check that the other's value is untouched.
  auto bobs = http.post("/v1/user-data/get", {{"playerId", bob->playerId}}, alice->ticket);
  ASSERT_EQ(bobs.status, 200);
  EXPECT_EQ(bobs.body["data"]["AvatarIndex"]["value"], "100");
  auto alices = http.post("/v1/user-data/get", nlohmann::json::object(), alice->ticket);
  EXPECT_EQ(alices.body["data"]["AvatarIndex"]["value"], "999999");

  struct Case {
    const char* name;
    nlohmann::json data;
    const char* error;
  };
  // 65 is 64 + 1 and 16385 is 16384 + 1. Only the refused side of each limit is tried here.
  const std::vector<Case> cases = {
      {"key of 65 bytes", {{std::string(65, 'k'), "v"}}, "KeyTooLong"},
      {"value of 16385 bytes", {{"k", std::string(16385, 'v')}}, "ValueTooLong"},
  };
  for (const auto& c : cases) {
    auto bad = http.post("/v1/user-data/update", {{"data", c.data}}, alice->ticket);
    EXPECT_EQ(bad.status, 400) << c.name;
    EXPECT_EQ(bad.body.value("error", ""), c.error) << c.name;
  }
}

TEST_F(BadInput, AFloodIsDroppedWithANoticeThenClosed) {
  start({"--max-events-per-s", "50"});
  auto flooder = connected("flooder");
  ASSERT_TRUE(flooder);
  ASSERT_TRUE(flooder->send(rm::Create{"flood-room", 2, {}, {}, true, true}));
  ASSERT_TRUE(flooder->waitRoom<rm::Joined>());
  auto listener = connected("flood-listener");
  ASSERT_TRUE(listener && listener->send(rm::Join{"flood-room"}));
  ASSERT_TRUE(listener->waitRoom<rm::Joined>());

  // Encoded once and sent as raw bytes, so the loop below spends its time sending.
  const auto one = rm::encodeFrame(rm::ClientMessage{rm::RaiseEvent{1, std::int32_t(1)}});
  // 300 events are twice the burst of 3 * 50 = 150, enough to pass the limit even with some
  // allowance regained on the way. The result of a send is ignored because the server may close
  // the connection in the middle of the loop.
  for (int i = 0; i < 300 && !flooder->closedInfo().closed; ++i) flooder->sendBytes(one);
  auto notice = flooder->waitRoom<rm::Error>();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->code, rm::Errc::RateLimited);
  // The first notice only warns. A second error with the same code then closes the connection.
  EXPECT_FALSE(notice->closing);
  expectClosedWith(*flooder, rm::Errc::RateLimited, "flood");

  // What got through was within the limit's burst, and the flooder left the room.
  int events = 0;
  // Reads until the flooder's departure is announced or nothing arrives for 300 ms, counting the
  // events that were passed on before it.
  while (auto m = listener->nextRoom(std::chrono::milliseconds(300))) {
    if (std::holds_alternative<rm::Event>(*m)) ++events;
    if (std::holds_alternative<rm::MemberLeft>(*m)) break;
  }
  EXPECT_GT(events, 0);
  // 150 for the burst and 10 more for time spent sending, which is what 50 per second yields in
  // 0.2 s.
  EXPECT_LE(events, 3 * 50 + 10);  // the default burst of three seconds' worth
}

TEST_F(BadInput, AReaderThatFallsFarBehindIsDroppedAndTheSenderGoesOn) {
  // The queue limit is small so that it is reached soon, and the event limit is lifted so that the
  // sender isn't refused for flooding first.
  start({"--max-queued-bytes", "65536", "--max-events-per-s", "0"});
  auto sender = connected("fast-sender");
  auto sleeper = connected("never-reads");
  ASSERT_TRUE(sender && sleeper);
  ASSERT_TRUE(sender->send(rm::Create{"slow-room", 2, {}, {}, true, true}));
  ASSERT_TRUE(sender->waitRoom<rm::Joined>());
  ASSERT_TRUE(sleeper->send(rm::Join{"slow-room"}));
  ASSERT_TRUE(sleeper->waitRoom<rm::Joined>());
  // From here on nothing is read from the sleeper, while the sender still takes messages now and
  // then.
  ASSERT_TRUE(sender->waitRoom<rm::MemberEntered>());

  // Far more than the socket buffers hold, so the server's own queue for the sleeper grows.
  std::vector<std::uint8_t> batch;
  // One batch is 50 events of 1000 characters, a little over 50 KB, so 2000 batches come to about
  // 100 MB.
  for (int i = 0; i < 50; ++i)
    rm::appendFrame(batch, rm::ClientMessage{rm::RaiseEvent{2, std::string(1000, 'x')}});
  std::optional<rm::MemberLeft> left;
  for (int i = 0; i < 2000 && !left; ++i) {
    ASSERT_TRUE(sender->sendBytes(batch));
    // Looks for the departure only at every fiftieth batch (i = 49, 99 and so on) and for 1 ms, so
    // that reading hardly slows the sending.
    if (i % 50 == 49) left = sender->waitRoom<rm::MemberLeft>(std::chrono::milliseconds(1));
  }
  // The notice may still be on its way when the last batch has gone, so it gets one wait of the
  // usual length.
  if (!left) left = sender->waitRoom<rm::MemberLeft>();
  ASSERT_TRUE(left) << "the sleeper was never dropped";
  HttpClient http(server_.port());
  // Exactly one: neither the sender nor the two bystanders were counted as slow.
  EXPECT_EQ(http.request("GET", "/health", "").body["limits"]["slow_readers_closed"], 1);
}

// Not part of the fixture, whose two bystanders would already take both places.
TEST(BadInputLimits, ConnectionsPerAddressAreCapped) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-conn-per-ip", "2"})) << server.log();
  WsClient one, two;
  ASSERT_TRUE(one.connect(server.port(), "/v1/room"));
  ASSERT_TRUE(two.connect(server.port(), "/v1/room"));
  HttpClient third(server.port());
  auto r = third.request("GET", "/health", "");
  // The cap counts plain HTTP and WebSocket connections together, so even the health route is
  // refused to a third connection.
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.body.value("error", ""), "RateLimited");
  one.abort();
  two.abort();
  // Places come back when connections end; waiting for the server to see the resets is I/O.
  HttpClient later(server.port());
  HttpResult ok;
  // Up to 100 requests with 10 ms between them; the first 200 ends the loop.
  for (int i = 0; i < 100 && ok.status != 200; ++i) {
    ok = later.request("GET", "/health", "");
    if (ok.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ok.status, 200);
}

}  // namespace
}  // namespace zx::itest
