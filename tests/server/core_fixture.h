/*
 * Runs a complete server core inside a test, on clocks that move only when the test changes them.
 * A client helper opens a fake connection, connects with a token signed by the core itself and
 * hands back the pair; send() then feeds messages straight into the service. Replies are decoded
 * during the call, so they can be checked as soon as it returns. Tests that need other settings
 * build a second core on the same store, mailer and clock.
 */
#pragma once
// A server core on a virtual clock with an in-memory store, and fake connections that decode
// and keep every frame the core sends them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"
#include "server/core/memory_store.h"
#include "server/core/server_core.h"

namespace zx::server::testing {

namespace rm = protocol::room;
namespace ch = protocol::chat;

inline const std::string kSecret = "0123456789abcdef0123456789abcdef-test";
inline const std::string kApp = "room-app";

inline CoreSettings testSettings() {
  CoreSettings s;
  fastHashingForTests(s.accounts);
  s.realtime.tokenSecret = kSecret;
  s.accounts.devSocialSecret = "dev-social-secret-for-tests";
  return s;
}

// Keeps decoded frames; `frames` keeps the shared buffers to check they are not copied.
template <class ServerMessage, auto Decode>
struct FakeConn : Outbox {
  std::vector<ServerMessage> got;
  std::vector<protocol::SharedFrame> frames;
  bool closed = false;
  void send(const protocol::SharedFrame& frame) override {
    frames.push_back(frame);
    // Decode returns an error or nothing, so an empty result is success. Decoded messages are
    // added to the end of `got`, which keeps them in order of arrival.
    ASSERT_FALSE(Decode(*frame, got)) << "the core sent an undecodable frame";
  }
  void close(const std::string&) override { closed = true; }
  // The room's lane while in a room, as a transport would keep it.
  std::shared_ptr<EventLane> lane;
  void routeEvents(std::shared_ptr<EventLane> l) override { lane = std::move(l); }

  template <class T>
  std::vector<T> all() const {
    // Copies the messages out, so a result stays usable after further frames or clear().
    std::vector<T> out;
    for (const auto& m : got)
      if (auto* p = std::get_if<T>(&m)) out.push_back(*p);
    return out;
  }
  template <class T>
  bool has() const {
    return !all<T>().empty();
  }
  template <class T>
  T last() const {
    auto v = all<T>();
    EXPECT_FALSE(v.empty());
    // A missing message fails the test but does not stop it; the caller goes on with a default T.
    return v.empty() ? T{} : v.back();
  }
  void clear() {
    // Forgets only what was recorded; the connection stays in its room or lobby.
    got.clear();
    frames.clear();
  }
};

inline std::optional<protocol::DecodeError> decodeRoom(const std::vector<std::uint8_t>& b,
                                                       std::vector<rm::ServerMessage>& out) {
  return rm::decodeServerFrames(b, out);
}
inline std::optional<protocol::DecodeError> decodeChat(const std::vector<std::uint8_t>& b,
                                                       std::vector<ch::ServerMessage>& out) {
  return ch::decodeServerFrames(b, out);
}
using RoomConn = FakeConn<rm::ServerMessage, decodeRoom>;
using ChatConn = FakeConn<ch::ServerMessage, decodeChat>;

class CoreTest : public ::testing::Test {
 public:
  std::int64_t clock = 1'700'000'000;
  double roomSeconds = 0;  // the rooms' timers; RoomService::tick() runs them
  InMemoryAccountStore store;
  RecordingMailer mailer;
  // Must stay below the members above, since members are built in order and this one takes the
  // store and mailer. The callback reads `clock` through `this`, so a changed value counts from
  // the next call.
  ServerCore core{withRoomClock(testSettings()), store, mailer, [this] { return clock; }};

  // Called while `core` is still being built, so it must not touch `core`; it only stores a
  // callback for later.
  CoreSettings withRoomClock(CoreSettings s) {
    s.realtime.roomClock = [this] { return roomSeconds; };
    return s;
  }

  std::string token(const std::string& player, const std::string& app = kApp,
                    std::int64_t ttl = 600) {
    // The lifetime counts from the virtual clock: the default expires at clock + 600, and a
    // negative ttl gives a token that has already expired.
    return core.tokens().sign({player, app, clock + ttl});
  }

  struct RoomClient {
    // On the heap because the core goes on sending to the object passed to open(): the client can
    // be returned or moved into a vector while the connection keeps its address.
    std::unique_ptr<RoomConn> conn = std::make_unique<RoomConn>();
    ConnectionId id = 0;
    RoomConn* operator->() { return conn.get(); }
  };

  // A connected room client named `player`.
  // Every client can pay the highest stake unless a test says otherwise (balances()).
  static constexpr std::int64_t kRoomClientCoins = 10'000'000;
  RoomClient roomClient(const std::string& player) {
    // A balance that a test has set beforehand is kept, and so is that of a player who connects
    // again.
    if (!core.balances().balanceOf(player)) core.balances().set(player, kRoomClientCoins);
    RoomClient c;
    c.id = core.rooms().open(*c.conn);
    core.rooms().receive(c.id, rm::Connect{kApp, "1.4", player, player, token(player)});
    EXPECT_TRUE(c->has<rm::Connected>()) << player;
    return c;
  }
  void send(RoomClient& c, const rm::ClientMessage& m) { core.rooms().receive(c.id, m); }

  struct ChatClient {
    std::unique_ptr<ChatConn> conn = std::make_unique<ChatConn>();
    ConnectionId id = 0;
    ChatConn* operator->() { return conn.get(); }
  };
  ChatClient chatClient(const std::string& player) {
    ChatClient c;
    c.id = core.chat().open(*c.conn);
    core.chat().receive(c.id, ch::Connect{"chat-app", "1.4", player, player, token(player)});
    EXPECT_TRUE(c->has<ch::Connected>()) << player;
    return c;
  }
  void send(ChatClient& c, const ch::ClientMessage& m) { core.chat().receive(c.id, m); }
};

}  // namespace zx::server::testing
