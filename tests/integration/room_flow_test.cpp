// Rooms over the real server: random join, event relay, a killed member.
#include <gtest/gtest.h>

#include <map>

#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

// Drives a real server process with several WebSocket clients and compares what each one is told.
// Every test gets its own fixture and so its own server, started before the body runs; the clients
// are locals of the body and are gone before the server object is. Where others join a room, the
// test waits for the creator's Joined reply first, since requests on separate connections have no
// order between them. The actor numbers used in the checks come from those replies.
class RoomFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start({"--max-events-per-s", "0"})) << server_.log();
  }

  // Null when the login fails, otherwise whatever connectRoom gives, so callers assert on the
  // pointer. The id is kept because members are named by player id in room messages, not by custom
  // id.
  std::unique_ptr<WsClient> player(const std::string& customId) {
    auto p = loginPlayer(server_.port(), customId);
    if (!p) return nullptr;
    ids_[customId] = p->playerId;
    return connectRoom(server_.port(), *p);
  }

  // Random joins are matched on the property "g", so the key decides who can meet in this room.
  static rm::Create createRoom(const std::string& key, std::uint8_t maxMembers = 4) {
    return rm::Create{"", maxMembers, {{"g", key}}, {"g"}, true, true};
  }

  ServerProcess server_;
  std::map<std::string, std::string> ids_;
};

TEST_F(RoomFlow, RandomJoinMeetsOnEqualPropertiesAndNotOnDifferentOnes) {
  auto a = player("rj-a");
  auto b = player("rj-b");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->send(createRoom("classic-2-100")));
  auto joinedA = a->waitRoom<rm::Joined>();
  ASSERT_TRUE(joinedA);

  // A room already exists here, so NoMatch shows that the differing value was compared, not that
  // there was nothing to join.
  ASSERT_TRUE(b->send(rm::JoinRandom{{{"g", "classic-4-100"}}}));
  auto failed = b->waitRoom<rm::JoinRandomFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, rm::Errc::NoMatch);

  ASSERT_TRUE(b->send(rm::JoinRandom{{{"g", "classic-2-100"}}}));
  auto joinedB = b->waitRoom<rm::Joined>();
  ASSERT_TRUE(joinedB);
  EXPECT_EQ(joinedB->room.name, joinedA->room.name);
  EXPECT_EQ(joinedB->room.members.size(), 2u);
  auto entered = a->waitRoom<rm::MemberEntered>();
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->member.name, ids_["rj-b"]);
  EXPECT_EQ(entered->member.actor, joinedB->room.ownActor);
}

TEST_F(RoomFlow, LobbyMembersSeeRoomsAppearAndLeaveWhenClosed) {
  auto watcher = player("lobby-watcher");
  auto host = player("lobby-host");
  ASSERT_TRUE(watcher && host);
  ASSERT_TRUE(watcher->send(rm::JoinLobby{}));
  ASSERT_TRUE(watcher->waitRoom<rm::LobbyJoined>());
  // "secret" is set but left out of the listed keys, so the watcher must see exactly one property.
  ASSERT_TRUE(
      host->send(rm::Create{"listed", 4, {{"g", "k"}, {"secret", "s"}}, {"g"}, true, true}));
  ASSERT_TRUE(host->waitRoom<rm::Joined>());

  // Room list changes come gathered (the server batches them), so read updates until they say it.
  auto waitFor = [&](auto predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kIoTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // The short wait lets the overall deadline be checked again when no update comes; updates
      // that do not satisfy the predicate are consumed and passed over.
      auto update = watcher->waitRoom<rm::RoomListUpdate>(std::chrono::milliseconds(500));
      if (!update) continue;
      for (const auto& room : update->rooms)
        if (room.name == "listed" && predicate(room)) return true;
    }
    return false;
  };
  EXPECT_TRUE(waitFor([](const rm::RoomInfo& r) {
    return !r.removed && r.listed.size() == 1 && r.listed.at("g") == "k" && r.memberCount == 1;
  })) << "the new room with only its listed property";
  ASSERT_TRUE(host->send(rm::SetFlags{false, std::nullopt}));
  EXPECT_TRUE(waitFor([](const rm::RoomInfo& r) { return r.removed; }))
      << "a closed room leaves the list";
}

TEST_F(RoomFlow, FourClientsExchangeThousandEventsEachWithoutLossDuplicationOrReordering) {
  constexpr int kEvents = 1000;
  constexpr int kBatch = 50;  // frames per WebSocket message: clients may batch too
  std::vector<std::unique_ptr<WsClient>> c;
  for (int i = 0; i < 4; ++i) c.push_back(player("ev-" + std::to_string(i)));
  for (auto& p : c) ASSERT_TRUE(p);
  ASSERT_TRUE(c[0]->send(createRoom("ev")));
  auto created = c[0]->waitRoom<rm::Joined>();
  ASSERT_TRUE(created);
  std::map<int, std::int32_t> actorOf;  // client index -> actor
  actorOf[0] = created->room.ownActor;
  // Joining one at a time fixes who is told of whom: client 0 hears three members enter, client 1
  // two, client 2 one and client 3 none, which are the counts the wait below asks for.
  for (int i = 1; i < 4; ++i) {
    ASSERT_TRUE(c[i]->send(rm::Join{created->room.name}));
    auto joined = c[i]->waitRoom<rm::Joined>();
    ASSERT_TRUE(joined);
    actorOf[i] = joined->room.ownActor;
  }
  // Everyone has seen everyone enter before the events start.
  for (int i = 0; i < 3; ++i)
    for (int k = i + 1; k < 4; ++k) ASSERT_TRUE(c[i]->waitRoom<rm::MemberEntered>());

  // All four send 0 to 49, then all send 50 to 99, and so on for 20 rounds, so the streams overlap
  // in the room.
  for (int start = 0; start < kEvents; start += kBatch)
    for (int i = 0; i < 4; ++i) {
      std::vector<std::uint8_t> message;
      for (int seq = start; seq < start + kBatch; ++seq)
        rm::appendFrame(message, rm::ClientMessage{rm::RaiseEvent{50, std::int32_t(seq)}});
      ASSERT_TRUE(c[i]->sendBytes(message));
    }

  for (int i = 0; i < 4; ++i) {
    // A new entry starts at 0, so each sender's first event must be 0. After 0, 1, 2 the map holds
    // 3: a lost 3 shows up as 4 and a repeated 2 as 2, and either fails the comparison.
    std::map<std::int32_t, std::int32_t> next;  // sender actor -> expected sequence number
    int received = 0;
    while (received < 3 * kEvents) {
      auto m = c[i]->nextRoom();
      ASSERT_TRUE(m) << "client " << i << " got " << received << " events";
      auto* e = std::get_if<rm::Event>(&*m);
      if (!e) continue;
      ASSERT_NE(e->senderActor, actorOf[i]) << "an event came back to its sender";
      const auto seq = std::get<std::int32_t>(e->content);
      ASSERT_EQ(seq, next[e->senderActor]) << "client " << i << " from actor " << e->senderActor;
      ++next[e->senderActor];
      ++received;
    }
    EXPECT_EQ(next.size(), 3u);
    // Any further message within 50 ms fails this, not just an event.
    EXPECT_FALSE(c[i]->nextRoom(std::chrono::milliseconds(50))) << "more than sent";
  }
}

TEST_F(RoomFlow, KilledMemberIsReportedAsLeftAndTheHostMoves) {
  auto host = player("kill-host");
  auto b = player("kill-b");
  auto c = player("kill-c");
  ASSERT_TRUE(host && b && c);
  ASSERT_TRUE(host->send(createRoom("kill")));
  auto room = host->waitRoom<rm::Joined>();
  ASSERT_TRUE(room);
  // b is in before c asks, so b is the earlier of the two survivors and the one expected as the
  // new host.
  ASSERT_TRUE(b->send(rm::Join{room->room.name}));
  auto joinedB = b->waitRoom<rm::Joined>();
  ASSERT_TRUE(c->send(rm::Join{room->room.name}));
  auto joinedC = c->waitRoom<rm::Joined>();
  ASSERT_TRUE(joinedB && joinedC);
  ASSERT_TRUE(b->waitRoom<rm::MemberEntered>());

  host->abort();  // no WebSocket close, just a reset connection
  for (auto* other : {b.get(), c.get()}) {
    auto left = other->waitRoom<rm::MemberLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, room->room.ownActor);
    auto hostChanged = other->waitRoom<rm::HostChanged>();
    ASSERT_TRUE(hostChanged);
    EXPECT_EQ(hostChanged->actor, joinedB->room.ownActor);
  }
  // The room goes on without it.
  ASSERT_TRUE(b->send(rm::RaiseEvent{51, std::string("after")}));
  auto e = c->waitRoom<rm::Event>();
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<std::string>(e->content), "after");
}

}  // namespace
}  // namespace zx::itest
