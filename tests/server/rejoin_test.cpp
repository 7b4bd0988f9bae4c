// A player whose connection goes away during a refereed match keeps the seat for the grace
// period and takes it back with Rejoin; everything else asking for it is refused and changes
// nothing; past the grace period the seat is given up as by a leaver.
#include <algorithm>

#include "rules/match_restore.h"
#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using rules::EventCode;

class RejoinTest : public CoreTest {
 protected:
  // AAAA (player 0, who throws first) and BBBB at a refereed two-seat table, the match started.
  void SetUp() override {
    a = roomClient("AAAA");
    send(a, rm::Create{"t", 2, {{"m", "ClassicTwoPlayer500"}, {"fp", "0"}}, {"m"}, true, true});
    b = roomClient("BBBB");
    send(b, rm::Join{"t"});
    ASSERT_TRUE(b->has<rm::Joined>());
    send(a, rm::RaiseEvent{rules::code(EventCode::StartGame), std::monostate{}});
    a->clear();
    b->clear();
  }
  static std::vector<rm::Event> eventsOf(const RoomConn& c, EventCode code) {
    std::vector<rm::Event> out;
    for (const auto& e : c.all<rm::Event>())
      if (e.code == rules::code(code)) out.push_back(e);
    return out;
  }
  RoomClient dropAndReconnect(RoomClient& c, const std::string& player) {
    core.rooms().disconnect(c.id);
    return roomClient(player);
  }

  RoomClient a, b;
};

TEST_F(RejoinTest, ADroppedPlayerKeepsTheSeatAndTakesItBackWithTheMatchAsItStands) {
  core.rooms().disconnect(a.id);
  EXPECT_FALSE(b->has<rm::MemberLeft>()) << "the seat waits";
  auto away = eventsOf(*b.conn, EventCode::PlayerAway);
  ASSERT_EQ(away.size(), 1u);
  EXPECT_EQ(away[0].senderActor, 0);
  EXPECT_EQ(std::get<std::string>(away[0].content), "AAAA");

  roomSeconds = 59;
  core.rooms().tick();
  RoomClient back = roomClient("AAAA");
  const auto held = back->last<rm::SeatHeld>();
  EXPECT_EQ(held.room, "t");
  EXPECT_EQ(held.actor, 1);
  EXPECT_EQ(held.secondsLeft, 1);

  send(back, rm::Rejoin{"t", 1});
  const auto joined = back->last<rm::Joined>();
  EXPECT_EQ(joined.room.ownActor, 1);
  EXPECT_EQ(joined.room.members.size(), 2u);
  auto restored = eventsOf(*back.conn, EventCode::MatchRestored);
  ASSERT_EQ(restored.size(), 1u);
  auto parsed = rules::parseMatchRestore(std::get<std::string>(restored[0].content));
  ASSERT_TRUE(std::holds_alternative<rules::MatchRestore>(parsed));
  const auto& m = std::get<rules::MatchRestore>(parsed);
  EXPECT_EQ(m.currentPlayer, 0);
  EXPECT_EQ(m.turnHashes.size(), 1u);
  EXPECT_EQ(m.away, (std::vector<bool>{false, false}));
  EXPECT_EQ(eventsOf(*b.conn, EventCode::PlayerBack).size(), 1u);

  // Back in step: its throw is dealt to both again.
  send(back, rm::RaiseEvent{rules::code(EventCode::ThrowRequest), std::int32_t{0}});
  EXPECT_EQ(eventsOf(*b.conn, EventCode::DiceRoll).size(), 1u);
  EXPECT_EQ(eventsOf(*back.conn, EventCode::DiceRoll).size(), 1u);
  send(back, rm::Rejoin{"t", 1});
  EXPECT_EQ(back->last<rm::JoinFailed>().reason, rm::Errc::AlreadyInRoom) << "one device, one seat";
}

// A client relies on it: the notice of a held seat comes before the answer to anything the
// connection asks after Connected, so a lobby answer with none before it means no seat waits.
TEST_F(RejoinTest, TheSeatNoticeComesBeforeTheLobbysAnswer) {
  RoomClient back = dropAndReconnect(b, "BBBB");
  send(back, rm::JoinLobby{});
  const auto& got = back->got;
  auto at = [&](auto kind) {
    using T = decltype(kind);
    return std::find_if(got.begin(), got.end(),
                        [](const auto& m) { return std::holds_alternative<T>(m); }) -
           got.begin();
  };
  ASSERT_TRUE(back->has<rm::SeatHeld>() && back->has<rm::LobbyJoined>());
  EXPECT_LT(at(rm::SeatHeld{}), at(rm::LobbyJoined{}));
  RoomClient stranger = roomClient("CCCC");
  send(stranger, rm::JoinLobby{});
  EXPECT_TRUE(stranger->has<rm::LobbyJoined>());
  EXPECT_FALSE(stranger->has<rm::SeatHeld>());
}

// Coming back gives no turn: a player back in the match throws only when it is theirs.
TEST_F(RejoinTest, APlayerBackInTheMatchCannotThrowOutOfTurn) {
  RoomClient back = dropAndReconnect(b, "BBBB");  // player 1; player 0 is to throw
  send(back, rm::Rejoin{"t", 2});
  ASSERT_TRUE(back->has<rm::Joined>());
  a->clear();
  send(back, rm::RaiseEvent{rules::code(EventCode::ThrowRequest), std::int32_t{1}});
  EXPECT_TRUE(eventsOf(*a.conn, EventCode::DiceRoll).empty());
  EXPECT_TRUE(eventsOf(*back.conn, EventCode::DiceRoll).empty());
  send(a, rm::RaiseEvent{rules::code(EventCode::ThrowRequest), std::int32_t{0}});
  EXPECT_EQ(eventsOf(*back.conn, EventCode::DiceRoll).size(), 1u) << "the one whose turn it is";
}

TEST_F(RejoinTest, RejoinsForAnotherSeatOrRoomOrByAnotherAccountAreRefusedAndChangeNothing) {
  core.rooms().disconnect(b.id);
  b = roomClient("BBBB");
  RoomClient stranger = roomClient("CCCC");
  struct Case {
    const char* what;
    RoomClient* who;
    rm::Rejoin ask;
    rm::Errc reason;
  };
  const Case cases[] = {
      {"another account", &stranger, {"t", 2}, rm::Errc::InvalidRequest},
      {"a seat not the sender's", &b, {"t", 1}, rm::Errc::InvalidRequest},
      {"a seat that does not exist", &b, {"t", 7}, rm::Errc::InvalidRequest},
      {"another room", &b, {"nope", 2}, rm::Errc::RoomMissing},
      {"from inside the room", &a, {"t", 2}, rm::Errc::AlreadyInRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a->clear();
    (*c.who)->clear();
    send(*c.who, c.ask);
    EXPECT_EQ((*c.who)->last<rm::JoinFailed>().reason, c.reason);
    EXPECT_FALSE((*c.who)->has<rm::Joined>());
    if (c.who != &a) {
      EXPECT_TRUE(a->got.empty()) << "the others hear nothing";
    }
  }
  send(b, rm::Rejoin{"t", 2});
  EXPECT_TRUE(b->has<rm::Joined>()) << "the seat still waits for its player";
}

TEST_F(RejoinTest, TwoConnectionsOfOnePlayerGetOneSeat) {
  core.rooms().disconnect(b.id);
  RoomClient first = roomClient("BBBB");
  send(first, rm::Rejoin{"t", 2});
  ASSERT_TRUE(first->has<rm::Joined>());
  RoomClient second = roomClient("BBBB");  // closes the first, whose seat waits again
  EXPECT_TRUE(first->closed);
  send(second, rm::Rejoin{"t", 2});
  const auto joined = second->last<rm::Joined>();
  EXPECT_EQ(joined.room.members.size(), 2u);
  EXPECT_FALSE(a->has<rm::MemberLeft>());
}

TEST_F(RejoinTest, AnAwayPlayersTurnEndsWhenADeviceAsksOnceForThatTurn) {
  core.rooms().disconnect(a.id);  // player 0, whose turn it is
  auto ask = [&](const std::string& text) {
    send(b, rm::RaiseEvent{rules::code(EventCode::TurnTimeOut), text});
  };
  ask("0;2");  // a turn that is not the current one
  ask("1;1");  // a player who is not away
  EXPECT_TRUE(eventsOf(*b.conn, EventCode::NextPlayerTurn).empty());
  ask("0;1");
  ask("0;1");  // a second device asking late: nothing more
  auto passed = eventsOf(*b.conn, EventCode::NextPlayerTurn);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0].senderActor, 0);
  EXPECT_EQ(std::get<std::int32_t>(passed[0].content), 0);
  // Now it is BBBB's turn: BBBB throws.
  send(b, rm::RaiseEvent{rules::code(EventCode::ThrowRequest), std::int32_t{1}});
  EXPECT_EQ(eventsOf(*b.conn, EventCode::DiceRoll).size(), 1u);
  b->clear();
  ask("0");
  EXPECT_EQ(b->last<rm::Error>().code, rm::Errc::InvalidRequest) << "malformed";
}

TEST_F(RejoinTest, PastTheGracePeriodTheSeatIsGivenUpAsByALeaver) {
  core.rooms().disconnect(a.id);
  roomSeconds = 60;
  core.rooms().tick();
  ASSERT_EQ(b->all<rm::MemberLeft>().size(), 1u);
  EXPECT_EQ(b->last<rm::MemberLeft>().actor, 1);
  EXPECT_EQ(eventsOf(*b.conn, EventCode::SeedRevealed).size(), 1u) << "the last one left wins";
  RoomClient back = roomClient("AAAA");
  EXPECT_FALSE(back->has<rm::SeatHeld>());
  send(back, rm::Rejoin{"t", 1});
  EXPECT_EQ(back->last<rm::JoinFailed>().reason, rm::Errc::RoomClosed) << "the match is over";
}

TEST_F(RejoinTest, BeforeTheMatchAndOnLeaveTheSeatGoesAtOnce) {
  core.rooms().disconnect(b.id);
  RoomClient c = roomClient("CCCC");
  send(c, rm::Create{"u", 2, {{"m", "ClassicTwoPlayer500"}}, {"m"}, true, true});
  RoomClient d = roomClient("DDDD");
  send(d, rm::Join{"u"});
  core.rooms().disconnect(d.id);
  EXPECT_TRUE(c->has<rm::MemberLeft>()) << "no match yet: a plain leaver";
  a->clear();
  send(a, rm::Leave{});
  EXPECT_TRUE(a->has<rm::Left>());
}

}  // namespace
}  // namespace zx::server::testing
