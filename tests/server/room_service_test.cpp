/*
 * Drives a room service through client messages and checks what each connection recorded: replies,
 * relayed events, lobby updates and their order. The assertions directly follow the sends with no
 * waiting, so a request must be fully answered by the time send returns. Most tests share the
 * fixture's core and use its helpers to put a client in a room, either one whose "m" names a game
 * table or one with a free-text "g". The core's counters serve as a second witness for rooms
 * removed, events delivered and matches refereed. One test builds a core of its own to batch lobby
 * updates, and one only cuts bytes into frames and needs no core.
 */
#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using Props = rm::Properties;

// Adds room shapes to the core fixture. The two shapes matter because the service applies table
// rules (offered stake, seat count, fixed properties) as soon as a room carries "m", and leaves a
// room without it to its host.
class RoomServiceTest : public CoreTest {
 protected:
  // Creates a room from a client of its own; returns the client (which stays in the room).
  RoomClient host(const std::string& player, rm::Create create) {
    RoomClient c = roomClient(player);
    send(c, create);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this helper returns
    // a client. A failed join is therefore reported with the player's name, but the calling test
    // runs on.
    EXPECT_TRUE(c->has<rm::Joined>()) << player;
    return c;
  }
  // The key must name an offered table and max must equal its seats, so a four-player key needs
  // max 4 passed explicitly; otherwise the create is refused and host() reports it.
  static rm::Create publicRoom(const std::string& key, std::uint8_t max = 2) {
    // The order is name, member limit, properties, lobby-listed names, open, visible. An empty
    // name makes the service generate one. "bt" is set but not listed, and "v" is listed but not
    // set; tests of matching and of the lobby list rely on both.
    return rm::Create{"", max, {{"m", key}, {"bt", "1,2;2.0"}}, {"m", "v"}, true, true};
  }
  // A room that is no table: its listed "g" is any text.
  static rm::Create plainRoom(const std::string& key, std::uint8_t max = 2) {
    // With no "m" there is no table whose seats max has to match, so tests can pick any size and
    // later change properties that a table would refuse.
    return rm::Create{"", max, {{"g", key}, {"bt", "1,2;2.0"}}, {"g", "v"}, true, true};
  }
};

// One row of the random-join table: a single existing room, how full it is, and the filter a
// seeker sends. When joins is false the seeker must get an explicit failure, not silence.
struct RandomCase {
  const char* what;
  rm::Create room;
  int othersInside;  // members besides the creator
  Props expected;
  bool joins;
};

// Only the row's own room exists while its seeker asks, so the result depends on that row alone.
// This holds because each round ends by disconnecting everybody.
TEST_F(RoomServiceTest, RandomJoinTable) {
  const Props m500{{"m", "ClassicTwoPlayer500"}};
  // A room matches only if it is open, visible, has a free seat and lists every expected property
  // with an equal value. In the last row the seeker's "bt" equals the room's own value, yet "bt"
  // is not among the listed names, so the whole filter fails although "m" matches.
  const std::vector<RandomCase> cases = {
      {"equal listed property", publicRoom("ClassicTwoPlayer500"), 0, m500, true},
      {"different stake", publicRoom("ClassicTwoPlayer2000"), 0, m500, false},
      {"no expected properties joins any open room",
       publicRoom("ClassicTwoPlayer2000"),
       0,
       {},
       true},
      {"closed room", rm::Create{"", 2, {{"m", "ClassicTwoPlayer500"}}, {"m"}, false, true}, 0,
       m500, false},
      {"hidden room", rm::Create{"", 2, {{"m", "ClassicTwoPlayer500"}}, {"m"}, true, false}, 0,
       m500, false},
      {"full room", publicRoom("ClassicTwoPlayer500", 2), 1, m500, false},
      {"property set but not lobby-listed",
       rm::Create{"", 2, {{"m", "ClassicTwoPlayer500"}}, {}, true, true}, 0, m500, false},
      {"listed but never given a value",
       rm::Create{"", 2, {{"g", "k"}}, {"g", "v"}, true, true},
       0,
       {{"v", ""}},
       false},
      {"one of two expected properties differs",
       publicRoom("ClassicFourPlayer500", 4),
       0,
       {{"m", "ClassicFourPlayer500"}, {"bt", "1,2;2.0"}},
       false},
  };
  for (const auto& c : cases) {
    RoomClient creator = host("creator", c.room);
    std::vector<RoomClient> others;
    // The rows leave the name empty, so the generated name has to be read from the creator's
    // answer before others can join by it.
    const std::string name = creator->last<rm::Joined>().room.name;
    for (int i = 0; i < c.othersInside; ++i) {
      others.push_back(roomClient("other" + std::to_string(i)));
      // For the full-room row this brings the count to 2 of 2: the creator plus one other.
      send(others.back(), rm::Join{name});
    }
    RoomClient seeker = roomClient("seeker");
    send(seeker, rm::JoinRandom{c.expected});
    // Both answers are checked, so a seeker that got neither message, or both, fails the row as
    // well.
    EXPECT_EQ(seeker->has<rm::Joined>(), c.joins) << c.what;
    EXPECT_EQ(seeker->has<rm::JoinRandomFailed>(), !c.joins) << c.what;
    if (c.joins) {
      EXPECT_EQ(seeker->last<rm::Joined>().room.name, name) << c.what;
    }
    // Emptying the room removes it and frees the names "creator" and "seeker" for the next row. A
    // room left behind could satisfy a later seeker, above all the row with no expected
    // properties.
    for (auto& o : others) core.rooms().disconnect(o.id);
    core.rooms().disconnect(creator.id);
    core.rooms().disconnect(seeker.id);
    EXPECT_EQ(core.rooms().stats().rooms, 0u) << "an empty room is removed";
  }
}

// Both rooms match equally and each holds 1 of 4 members, so only the order of creation can decide
// between them.
TEST_F(RoomServiceTest, RandomJoinPicksTheOldestMatch) {
  RoomClient a = host("A", plainRoom("k", 4));
  RoomClient b = host("B", plainRoom("k", 4));
  RoomClient c = roomClient("C");
  send(c, rm::JoinRandom{{{"g", "k"}}});
  EXPECT_EQ(c->last<rm::Joined>().room.name, a->last<rm::Joined>().room.name);
}

TEST_F(RoomServiceTest, CreateAnswersCreatedThenJoinedWithAGeneratedUniqueName) {
  RoomClient a = host("A", plainRoom("k"));
  RoomClient b = host("B", plainRoom("k"));
  // Guards the indexing below. Index 0 holds a message recorded before the two answers to the
  // create, which follow as Created at 1 and Joined at 2.
  ASSERT_GE(a->got.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<rm::Created>(a->got[1]));
  EXPECT_TRUE(std::holds_alternative<rm::Joined>(a->got[2]));
  const auto joined = a->last<rm::Joined>().room;
  EXPECT_EQ(joined.name, a->last<rm::Created>().name);
  EXPECT_FALSE(joined.name.empty());
  // The two creates are identical apart from the player, so the names can differ only because the
  // service makes them unique.
  EXPECT_NE(joined.name, b->last<rm::Joined>().room.name);
  // Actor numbers start at 1, and the creator is both the first actor and the host.
  EXPECT_EQ(joined.hostActor, 1);
  EXPECT_EQ(joined.ownActor, 1);
  EXPECT_EQ(joined.properties.at("bt"), "1,2;2.0");
}

// The steps build on each other: the same room is first taken, then full, then closed, and each
// refusal must carry its own reason. Reordering them changes which reason applies.
TEST_F(RoomServiceTest, CreateAndJoinFailures) {
  RoomClient a = host("A", rm::Create{"01234567", 2, {{"pc", "500"}}, {"pc"}, true, true});
  RoomClient b = roomClient("B");
  // The name alone causes the refusal; the differing size and properties do not make it another
  // room.
  send(b, rm::Create{"01234567", 4, {}, {}, true, true});
  EXPECT_EQ(b->last<rm::CreateFailed>().reason, rm::Errc::NameTaken);

  send(b, rm::Join{"99999999"});
  EXPECT_EQ(b->last<rm::JoinFailed>().reason, rm::Errc::RoomMissing);

  // B takes the second of two seats, which is what makes C's attempt below fail as full.
  send(b, rm::Join{"01234567"});
  ASSERT_TRUE(b->has<rm::Joined>());
  RoomClient c = roomClient("C");
  send(c, rm::Join{"01234567"});
  EXPECT_EQ(c->last<rm::JoinFailed>().reason, rm::Errc::RoomFull);

  // B leaves first so that a seat is free again. Otherwise the room would be both full and closed,
  // and the reason would not show that closing works.
  send(b, rm::Leave{});
  // The first flag is open, the second visible; nullopt leaves that flag as it is.
  send(a, rm::SetFlags{false, std::nullopt});
  send(c, rm::Join{"01234567"});
  // C has by now collected two failures, RoomFull and then RoomClosed, so the newest one is read.
  EXPECT_EQ(c->all<rm::JoinFailed>().back().reason, rm::Errc::RoomClosed);

  // A still sits in its first room, and a member cannot create another without leaving.
  send(a, rm::Create{"other", 2, {}, {}, true, true});
  EXPECT_EQ(a->last<rm::CreateFailed>().reason, rm::Errc::AlreadyInRoom);
  // C is in no room and the name is unused, so the size is what gets refused. 200 still fits the
  // 8-bit field, which means the limit is the service's own and not the type's.
  send(c, rm::Create{"x", 200, {}, {}, true, true});
  EXPECT_EQ(c->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest) << "over the member cap";
}

// Hiding takes a room out of the lobby list and random joins, as other tests here show, but a
// player who knows the name still gets in.
TEST_F(RoomServiceTest, HiddenRoomCanStillBeJoinedByName) {
  RoomClient a = host("A", rm::Create{"secret", 4, {}, {}, true, false});
  RoomClient b = roomClient("B");
  send(b, rm::Join{"secret"});
  EXPECT_TRUE(b->has<rm::Joined>());
}

// Traces four actors: A is 1, B is 2, C is 3 and D is 4. After C and A leave, the lowest remaining
// is 2; C returns as 5, and when B leaves the host is the lower of 4 and 5.
TEST_F(RoomServiceTest, HostPassesToLowestActorAndActorsAreNeverReused) {
  RoomClient a = host("A", rm::Create{"r", 4, {}, {}, true, true});
  RoomClient b = roomClient("B"), c = roomClient("C"), d = roomClient("D");
  send(b, rm::Join{"r"});
  send(c, rm::Join{"r"});
  send(d, rm::Join{"r"});
  EXPECT_EQ(d->last<rm::Joined>().room.ownActor, 4);
  EXPECT_EQ(d->last<rm::Joined>().room.hostActor, 1);

  send(c, rm::Leave{});  // not the host: no host change
  EXPECT_TRUE(c->has<rm::Left>());
  // Has to be checked before A leaves, since D records a host change from that moment on.
  EXPECT_FALSE(d->has<rm::HostChanged>());
  send(a, rm::Leave{});
  EXPECT_EQ(d->last<rm::HostChanged>().actor, 2);
  EXPECT_EQ(b->last<rm::HostChanged>().actor, 2);

  send(c, rm::Join{"r"});
  EXPECT_EQ(c->last<rm::Joined>().room.ownActor, 5) << "actor 3 is not reused";
  EXPECT_EQ(c->last<rm::Joined>().room.hostActor, 2);
  send(b, rm::Leave{});
  EXPECT_EQ(d->last<rm::HostChanged>().actor, 4);
}

TEST_F(RoomServiceTest, MembersSeeEnteredLeftAndHostChangedInTheSameOrder) {
  RoomClient a = host("A", rm::Create{"r", 4, {}, {}, true, true});
  RoomClient b = roomClient("B"), c = roomClient("C");
  send(b, rm::Join{"r"});
  send(c, rm::Join{"r"});
  // Up to here B and C have seen different things, such as B watching C enter. Clearing both gives
  // their records a common starting point.
  b->clear();
  c->clear();
  RoomClient d = roomClient("D");
  send(d, rm::Join{"r"});
  send(a, rm::Leave{});
  core.rooms().disconnect(d.id);
  // The tail of what b and c saw must be the same sequence.
  auto kinds = [](const RoomConn& conn) {
    // Compares the kind of each message through its variant index, not its contents. The actors
    // inside are checked on B's record below.
    std::vector<std::size_t> k;
    for (const auto& m : conn.got) k.push_back(m.index());
    return k;
  };
  EXPECT_EQ(kinds(*b.conn), kinds(*c.conn));
  // Four messages and no more: D enters, A leaves, B becomes host, D leaves. D was not the host,
  // so its disconnect brings no second HostChanged.
  ASSERT_EQ(b->got.size(), 4u);
  EXPECT_EQ(std::get<rm::MemberEntered>(b->got[0]).member.actor, 4);
  EXPECT_EQ(std::get<rm::MemberLeft>(b->got[1]).actor, 1);
  EXPECT_EQ(std::get<rm::HostChanged>(b->got[2]).actor, 2);
  EXPECT_EQ(std::get<rm::MemberLeft>(b->got[3]).actor, 4);
}

// Four members each send 50 numbered events, interleaved by round, so a lost, repeated, swapped or
// echoed event shows up in the receivers' counts or texts.
TEST_F(RoomServiceTest, EventsReachEveryOtherMemberInOrderWithoutEcho) {
  std::vector<RoomClient> m;
  m.push_back(host("P0", rm::Create{"r", 4, {}, {}, true, true}));
  for (int i = 1; i < 4; ++i) {
    m.push_back(roomClient("P" + std::to_string(i)));
    send(m.back(), rm::Join{"r"});
  }
  // Removes the join traffic, so that the first frame kept by a member is the first event it
  // received.
  for (auto& c : m) c->clear();
  constexpr int kRounds = 50;
  for (int n = 0; n < kRounds; ++n)
    for (int s = 0; s < 4; ++s)
      send(m[s], rm::RaiseEvent{50, std::string(std::to_string(s) + ";" + std::to_string(n))});
  for (int r = 0; r < 4; ++r) {
    const auto events = m[r]->all<rm::Event>();
    // Each member hears the other three: 3 times 50 is 150 events.
    ASSERT_EQ(events.size(), 3u * kRounds) << "member " << r;
    // Holds the next expected round number per sender. Actors are numbered from 1 in join order,
    // so subtracting 1 from the sender's actor gives its index in m; for example actor 3 is m[2],
    // whose texts start with "2;".
    std::vector<int> nextFrom(5, 0);
    for (const auto& e : events) {
      const int sender = e.senderActor - 1;
      EXPECT_NE(sender, r) << "no echo to the sender";
      EXPECT_EQ(std::get<std::string>(e.content),
                std::to_string(sender) + ";" + std::to_string(nextFrom[sender]++));
    }
  }
  // One encoded frame per event, shared by its three recipients.
  EXPECT_EQ(m[1]->frames.front().get(), m[2]->frames.front().get());
  // Counts deliveries, not sends: 200 events with 3 recipients each make 600, which is 12 times
  // 50.
  EXPECT_EQ(core.rooms().stats().eventsDelivered, 12u * kRounds);
}

// A player may raise an event just after losing its room, so the service answers with an error and
// keeps the connection open.
TEST_F(RoomServiceTest, EventOutsideARoomIsAnErrorNotAClose) {
  RoomClient a = roomClient("A");
  send(a, rm::RaiseEvent{50, {}});
  EXPECT_EQ(a->last<rm::Error>().code, rm::Errc::NotInRoom);
  EXPECT_FALSE(a->closed);
}

TEST_F(RoomServiceTest, LobbyGetsTheListAndEveryChange) {
  RoomClient early =
      host("E", rm::Create{"early", 4, {{"g", "k"}, {"bt", "hidden"}}, {"g", "v"}, true, true});
  RoomClient lobby = roomClient("L");
  send(lobby, rm::JoinLobby{});
  ASSERT_TRUE(lobby->has<rm::LobbyJoined>());
  // The first update after joining is a full list, marked by reset; the later ones carry changes.
  // "bt" is missing from it because it is not listed, and "v" because it has no value.
  auto first = lobby->last<rm::RoomListUpdate>();
  EXPECT_TRUE(first.reset);
  ASSERT_EQ(first.rooms.size(), 1u);
  EXPECT_EQ(first.rooms[0].name, "early");
  EXPECT_EQ(first.rooms[0].listed, (Props{{"g", "k"}})) << "only listed properties with a value";
  EXPECT_EQ(first.rooms[0].memberCount, 1);
  EXPECT_EQ(first.rooms[0].maxMembers, 4);

  // Reads the newest update afresh at each use. It relies on updates being sent at once, so that
  // the change just made is the first entry; at(0) throws if an update came with no rooms.
  auto latest = [&] { return lobby->last<rm::RoomListUpdate>().rooms.at(0); };
  RoomClient b = roomClient("B");
  send(b, rm::Join{"early"});
  EXPECT_EQ(latest().memberCount, 2);
  send(early, rm::SetFlags{false, std::nullopt});
  EXPECT_TRUE(latest().removed) << "a closed room leaves the list";
  // Reopening brings the room back into the list, so removed describes the listing and not the
  // room's end; its members stay inside throughout.
  send(early, rm::SetFlags{true, std::nullopt});
  EXPECT_FALSE(latest().removed);
  send(early, rm::SetFlags{std::nullopt, false});
  EXPECT_TRUE(latest().removed) << "a hidden room leaves the list";

  RoomClient c = host("C", rm::Create{"late", 2, {}, {}, true, true});
  EXPECT_EQ(latest().name, "late");
  // C was alone in the room, so leaving ends it. The lobby hears one entry with the room's name
  // and the removed mark.
  send(c, rm::Leave{});
  EXPECT_EQ(latest().name, "late");
  EXPECT_TRUE(latest().removed) << "an empty room is removed";
}

TEST_F(RoomServiceTest, BatchedLobbySendsTheLatestStateOfEachRoomOnFlush) {
  // Batching is a setting given to the core at construction, so this test needs a second core. It
  // shares the fixture's store, mailer and clock.
  CoreSettings settings = testSettings();
  settings.realtime.batchLobbyUpdates = true;
  ServerCore batched(settings, store, mailer, [this] { return clock; });
  // The fixture's roomClient and send are not used here; connections are opened on the batched
  // core and messages handed to it directly by connection id.
  auto connect = [&](RoomConn& c, const std::string& p) {
    const ConnectionId id = batched.rooms().open(c);
    batched.rooms().receive(id, rm::Connect{kApp, "1.4", p, p, token(p)});
    return id;
  };
  RoomConn lobby, a, b;
  const ConnectionId l = connect(lobby, "L"), ia = connect(a, "A"), ib = connect(b, "B");
  batched.rooms().receive(l, rm::JoinLobby{});
  batched.rooms().receive(ia, rm::Create{"r", 4, {}, {}, true, true});
  batched.rooms().receive(ib, rm::Join{"r"});
  batched.rooms().receive(ib,
                          rm::Create{"gone", 4, {}, {}, true, true});  // refused: b is in a room
  // The one update is the initial list answering JoinLobby. The create and the join since then are
  // held back.
  EXPECT_EQ(lobby.all<rm::RoomListUpdate>().size(), 1u) << "only the initial list before the flush";
  batched.rooms().flushLobby();
  const auto update = lobby.last<rm::RoomListUpdate>();
  // Creating "r" and B joining it touch the same room twice but collapse into one entry with 2
  // members. The refused "gone" must not appear.
  ASSERT_EQ(update.rooms.size(), 1u);
  EXPECT_EQ(update.rooms[0].memberCount, 2) << "one entry per room, its latest state";
  batched.rooms().flushLobby();
  // The total stays at two, the initial list plus the first flush, because a flush also empties
  // what was pending.
  EXPECT_EQ(lobby.all<rm::RoomListUpdate>().size(), 2u) << "nothing new, nothing sent";
}

TEST_F(RoomServiceTest, JoiningARoomLeavesTheLobby) {
  RoomClient lobby = roomClient("L");
  send(lobby, rm::JoinLobby{});
  // The creator enters its new room at once, and being in a room ends lobby membership.
  send(lobby, rm::Create{"mine", 2, {}, {}, true, true});
  EXPECT_EQ(core.rooms().stats().lobbyMembers, 0u);
  // Drops the list received while still in the lobby, so any update found below could only come
  // from the second room.
  lobby->clear();
  RoomClient other = host("O", rm::Create{"theirs", 2, {}, {}, true, true});
  EXPECT_FALSE(lobby->has<rm::RoomListUpdate>());
}

// Unlike events, a property change is also reported to the member who made it. The room remembers
// it too, so C, joining afterwards, finds "fp" in its first snapshot.
TEST_F(RoomServiceTest, PropertiesChangesReachAllMembers) {
  RoomClient a = host("A", rm::Create{"r", 4, {{"g", "k"}}, {"g"}, true, true});
  RoomClient b = roomClient("B");
  send(b, rm::Join{"r"});
  send(a, rm::SetProperties{{{"fp", "2"}}});
  EXPECT_EQ(a->last<rm::PropertiesChanged>().changes.at("fp"), "2");
  EXPECT_EQ(b->last<rm::PropertiesChanged>().changes.at("fp"), "2");
  RoomClient c = roomClient("C");
  send(c, rm::Join{"r"});
  EXPECT_EQ(c->last<rm::Joined>().room.properties.at("fp"), "2");
}

// The same change is tried twice by the same player, first as guest and then as host, so the role
// is the only difference between refusal and success.
TEST_F(RoomServiceTest, OnlyTheHostChangesPropertiesAndFlags) {
  const std::vector<std::pair<const char*, rm::ClientMessage>> changes = {
      {"matchmaking key", rm::SetProperties{{{"g", "hijacked"}}}},
      {"bot script", rm::SetProperties{{{"bt", "6,6;0.1"}}}},
      {"close", rm::SetFlags{false, std::nullopt}},
      {"hide", rm::SetFlags{std::nullopt, false}},
  };
  int round = 0;
  for (const auto& [what, change] : changes) {
    const std::string n = std::to_string(round++);  // players of earlier rounds stay connected
    // The key is unique per round because rooms of earlier rounds still exist, and a seeker with a
    // shared key would be sent to the oldest one. Four seats leave room for A, B and the seeker.
    RoomClient a = host("A" + n, plainRoom("key" + n, 4));
    const std::string name = a->last<rm::Joined>().room.name;
    RoomClient b = roomClient("B" + n);
    send(b, rm::Join{name});
    a->clear();
    send(b, change);
    EXPECT_EQ(b->last<rm::Error>().code, rm::Errc::InvalidRequest) << what;
    EXPECT_FALSE(b->last<rm::Error>().closing) << what;
    EXPECT_FALSE(a->has<rm::PropertiesChanged>() || a->has<rm::FlagsChanged>())
        << what << ": nothing changed";
    RoomClient seeker = roomClient("S" + n);
    send(seeker, rm::JoinRandom{{{"g", "key" + n}}});
    // A seeker can only find the room if its key is unchanged and it is still open and visible, so
    // this one join confirms that none of the refused changes took hold.
    EXPECT_TRUE(seeker->has<rm::Joined>()) << what << ": the room is still found";

    // B is actor 2 and the seeker 3, so B inherits the room as the lowest remaining actor.
    send(a, rm::Leave{});
    b->clear();
    send(b, change);
    EXPECT_FALSE(b->has<rm::Error>()) << what << ": the new host may";
  }
}

struct TableCreate {
  const char* what;
  rm::Create create;
};

// A room naming a table must match an offered one exactly: a known stake in its exact spelling,
// the table's own seat count, known private rules, and not a public and a private table at once.
// Each row breaks one of these.
TEST_F(RoomServiceTest, ARoomNamingATableTheGameDoesNotOfferIsNotMade) {
  const std::vector<TableCreate> cases = {
      {"forged stake", publicRoom("ClassicTwoPlayer999999999")},
      {"stake between the offered ones", publicRoom("ClassicTwoPlayer501")},
      {"private kind as a matchmaking key", publicRoom("ClassicPrivate500", 4)},
      {"more seats than the table", publicRoom("ClassicTwoPlayer500", 16)},
      {"fewer seats than the table", publicRoom("ClassicFourPlayer500", 2)},
      {"forged private stake",
       rm::Create{"12345678", 4, {{"pc", "999999999"}}, {"pc"}, true, true}},
      {"private stake with a leading zero",
       rm::Create{"12345678", 4, {{"pc", "0500"}}, {"pc"}, true, true}},
      {"private rules no mode names",
       rm::Create{"12345678", 4, {{"pc", "500"}, {"pr", "Blitz"}}, {"pc"}, true, true}},
      {"a private table of sixteen",
       rm::Create{"12345678", 16, {{"pc", "500"}}, {"pc"}, true, true}},
      {"two tables at once",
       rm::Create{"", 2, {{"m", "ClassicTwoPlayer500"}, {"pc", "500"}}, {"m"}, true, true}},
  };
  for (const auto& c : cases) {
    // The case text makes a separate player for each row, so an earlier refusal cannot affect a
    // later one.
    RoomClient a = roomClient(std::string("forger ") + c.what);
    send(a, c.create);
    ASSERT_TRUE(a->has<rm::CreateFailed>()) << c.what;
    EXPECT_EQ(a->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest) << c.what;
    EXPECT_FALSE(a->has<rm::Joined>()) << c.what;
  }
  // Refusals must leave nothing behind; a room made and then rejected would still be counted here.
  EXPECT_EQ(core.rooms().stats().rooms, 0u);
  RoomClient ok = roomClient("honest");
  // The counter-check: a well-formed private table is accepted, so the refusals above do not come
  // from a blanket ban on "pc" and "pr".
  send(ok, rm::Create{"87654321", 4, {{"pc", "5000000"}, {"pr", "Master"}}, {"pc"}, true, true});
  EXPECT_TRUE(ok->has<rm::Joined>()) << "an offered private table";
}

// The sender is the host of its room each time, so a refusal here comes from the table rules and
// not from the rule that guests may not change properties.
TEST_F(RoomServiceTest, ARoomIsATableFromItsCreationOrNeverAndItsTableNeverChanges) {
  const std::vector<std::pair<const char*, rm::Properties>> changes = {
      {"bait and switch", {{"m", "ClassicTwoPlayer5000"}}},
      {"a forged stake", {{"m", "ClassicTwoPlayer999999999"}}},
      {"a private stake beside the key, or another one", {{"pc", "2000"}}},
      {"private rules", {{"pr", "Quick"}}},
  };
  // One room of each sort: a public table through "m", a room that is no table, and a private
  // table through "pc".
  RoomClient table = host("T", publicRoom("ClassicTwoPlayer500"));
  RoomClient plain = host("P", plainRoom("k", 4));
  RoomClient secret = host("S", rm::Create{"11112222", 4, {{"pc", "500"}}, {"pc"}, true, true});
  // The plain room stays unrefereed: no seed was dealt, so a table made later could only have
  // played the host's own dice.
  EXPECT_EQ(plain->last<rm::Joined>().room.properties.count("sh"), 0u);
  // The service itself adds "sh" when a room is created as a table; the create request did not
  // contain it.
  EXPECT_EQ(table->last<rm::Joined>().room.properties.at("sh").size(), 64u);
  // Three rooms times four changes gives twelve refusals. For the plain room they mean it cannot
  // turn into a table later, even with a stake that is on offer.
  for (RoomClient* room : {&table, &plain, &secret}) {
    const std::string name = (*room)->last<rm::Joined>().room.name;
    for (const auto& [what, change] : changes) {
      (*room)->clear();
      send(*room, rm::SetProperties{change});
      ASSERT_TRUE((*room)->has<rm::Error>()) << what << " in " << name;
      EXPECT_EQ((*room)->last<rm::Error>().code, rm::Errc::InvalidRequest) << what;
      EXPECT_FALSE((*room)->has<rm::PropertiesChanged>()) << what;
    }
  }
  // The first seat is the table's too; a plain room's is its own business.
  for (RoomClient* room : {&table, &secret, &plain}) {
    (*room)->clear();
    send(*room, rm::SetProperties{{{"fp", "1"}}});
    // Expects success for the plain room and refusal for both tables, in a single comparison.
    EXPECT_EQ((*room)->has<rm::PropertiesChanged>(), room == &plain);
  }
  secret->clear();
  // Table properties are compared by value: repeating "500" is no change, so the message passes
  // and the unrelated "note" goes through with it.
  send(secret, rm::SetProperties{{{"pc", "500"}, {"note", "1"}}});
  EXPECT_TRUE(secret->has<rm::PropertiesChanged>()) << "the same stake again changes nothing";
}

TEST_F(RoomServiceTest, AtATableOnlyTheHostStartsAndTurnCommandsWaitForTheStart) {
  // The local variable is already in scope in its own initialiser and hides the helper of the same
  // name, hence the this->.
  RoomClient host = this->host("H", publicRoom("ClassicFourPlayer500", 4));
  const std::string name = host->last<rm::Joined>().room.name;
  RoomClient guest = roomClient("G");
  send(guest, rm::Join{name});
  // Codes in the first group start a match and are refused from a guest. Those in the second
  // belong to play and are refused from anybody, host included, until the match has started.
  const std::uint8_t starts[] = {171, 173, 174};
  const std::uint8_t turns[] = {50, 51, 52, 172, 178};
  for (std::uint8_t code : starts) {
    host->clear();
    guest->clear();
    send(guest, rm::RaiseEvent{code, {}});
    EXPECT_EQ(guest->last<rm::Error>().code, rm::Errc::InvalidRequest) << int(code);
    EXPECT_FALSE(host->has<rm::Event>()) << int(code) << ": not relayed";
  }
  for (std::uint8_t code : turns) {
    // Both sides are cleared for each code, so the errors and the absence of relayed events belong
    // to that code alone.
    host->clear();
    guest->clear();
    send(guest, rm::RaiseEvent{code, std::string("0;0;1")});
    send(host, rm::RaiseEvent{code, std::int32_t{0}});
    EXPECT_TRUE(guest->has<rm::Error>()) << int(code) << " before the start";
    EXPECT_TRUE(host->has<rm::Error>()) << int(code) << " before the start";
    EXPECT_FALSE(host->has<rm::Event>() || guest->has<rm::Event>()) << int(code);
  }
  EXPECT_EQ(core.rooms().stats().matchesRefereed, 0u) << "nothing started the match";
  send(guest, rm::RaiseEvent{179, std::int32_t{0}});
  EXPECT_TRUE(host->has<rm::Event>()) << "a device's readiness is relayed and starts nothing";
  EXPECT_EQ(core.rooms().stats().matchesRefereed, 0u);
  host->clear();
  // The same code was refused from the guest above. From the host it is relayed and counts as one
  // refereed match, with two of the four seats taken.
  send(host, rm::RaiseEvent{174, {}});
  EXPECT_TRUE(guest->has<rm::Event>()) << "the host's start";
  EXPECT_EQ(core.rooms().stats().matchesRefereed, 1u);
}

// Holds any client message, so the same row type serves for refused creates and for refused
// messages inside a room.
struct BadText {
  const char* what;
  rm::ClientMessage message;
};

// Two levels of strictness: names of rooms and properties may hold no control characters, while
// property values and event texts must only be valid UTF-8.
TEST_F(RoomServiceTest, NamesMustBeCleanTextAndOtherTextsUtf8) {
  const std::string badUtf8 = "a\xC3(b";  // a lead byte without its continuation
  // A two-byte form of the slash, 0x2F. UTF-8 demands the shortest encoding, so a decoder that
  // merely joins the bits would accept it wrongly.
  const std::string overlong = "\xC0\xAF";
  // The C1 row is well-formed UTF-8 (U+0085), so it is refused for being a control character and
  // not for its encoding.
  const std::vector<BadText> creates = {
      {"room name with a newline", rm::Create{"room\nname", 4, {}, {}, true, true}},
      {"room name with a C1 control", rm::Create{"room\xC2\x85", 4, {}, {}, true, true}},
      {"room name not UTF-8", rm::Create{badUtf8, 4, {}, {}, true, true}},
      {"property name with an escape", rm::Create{"", 4, {{"\x1B[2J", "x"}}, {}, true, true}},
      {"property value not UTF-8", rm::Create{"", 4, {{"m", overlong}}, {"m"}, true, true}},
      {"listed name with DEL", rm::Create{"", 4, {}, {"m\x7F"}, true, true}},
  };
  for (const auto& c : creates) {
    RoomClient a = roomClient(c.what);
    send(a, c.message);
    EXPECT_EQ(a->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest) << c.what;
  }
  RoomClient ok = roomClient("A");
  // The room name holds valid two- and three-byte characters, and the tab and newline stand in a
  // value, where they are allowed.
  send(ok, rm::Create{
               "Zimmer \xC3\xBC\xE2\x9C\x93", 4, {{"g", "tab\tand\nnewline"}}, {"g"}, true, true});
  ASSERT_TRUE(ok->has<rm::Joined>())
      << "UTF-8 names, and control characters inside values, are fine";

  // The property name with a NUL is built with an explicit length of 3; from the bare literal the
  // string would end at "a" and be a valid name.
  const std::vector<BadText> inRoom = {
      {"changed value not UTF-8", rm::SetProperties{{{"g", badUtf8}}}},
      {"new property name with NUL", rm::SetProperties{{{std::string("a\0b", 3), "x"}}}},
      {"event text not UTF-8", rm::RaiseEvent{175, badUtf8}},
  };
  RoomClient other = roomClient("B");
  send(other, rm::Join{ok->last<rm::Joined>().room.name});
  for (const auto& c : inRoom) {
    other->clear();
    // The sender is the host of a room that is no table, so neither the role nor a table rule
    // explains the refusal; the text does.
    send(ok, c.message);
    EXPECT_EQ(ok->last<rm::Error>().code, rm::Errc::InvalidRequest) << c.what;
    EXPECT_FALSE(other->has<rm::PropertiesChanged>() || other->has<rm::Event>()) << c.what;
  }
}

// A dropped connection must look to the others like an ordinary leave: the departure is announced
// and the host passes on.
TEST_F(RoomServiceTest, DeadConnectionLeavesItsRoom) {
  RoomClient a = host("A", rm::Create{"r", 4, {}, {}, true, true});
  RoomClient b = roomClient("B");
  send(b, rm::Join{"r"});
  core.rooms().disconnect(a.id);
  EXPECT_EQ(b->last<rm::MemberLeft>().actor, 1);
  EXPECT_EQ(b->last<rm::HostChanged>().actor, 2);
  core.rooms().disconnect(a.id);  // twice is harmless
  core.rooms().disconnect(b.id);
  EXPECT_EQ(core.rooms().stats().rooms, 0u);
  EXPECT_EQ(core.rooms().stats().connections, 0u);
}

// What a transport may hand a room's lane: the whole, well-formed events at the front.
TEST(RoomServiceLanes, LeadingEventsTakesWholeEventFramesUpToAnythingElse) {
  // Encodes messages one after another into a single buffer, as a transport would read them, so
  // the length of a shorter buffer marks a frame boundary in the longer one.
  auto bytesOf = [](std::vector<rm::ClientMessage> messages) {
    std::vector<std::uint8_t> bytes;
    for (const auto& m : messages) rm::appendFrame(bytes, m);
    return bytes;
  };
  const auto one = bytesOf({rm::RaiseEvent{50, std::int32_t(1)}});
  const auto two = bytesOf({rm::RaiseEvent{50, std::int32_t(1)}, rm::RaiseEvent{51, "text"}});
  // Event, event, Leave, event. Taking must stop before the Leave: the last event was sent after
  // it and may not be handed over ahead of it.
  auto withLeave = two;
  const auto leave = bytesOf({rm::Leave{}});
  withLeave.insert(withLeave.end(), leave.begin(), leave.end());
  withLeave.insert(withLeave.end(), one.begin(), one.end());
  auto cut = two;
  // One missing byte makes the second frame incomplete, so only the first event's length may be
  // taken.
  cut.pop_back();
  auto garbage = one;
  garbage.insert(garbage.end(), {3, 0, 0, 0, 1, 200, 0});
  // taken is the number of bytes from the front that belong to whole events, with 0 when the first
  // frame is not one.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t taken;
  };
  const std::vector<Case> cases = {
      {"events only", two, two.size()},
      {"events, then a Leave and another event", withLeave, two.size()},
      {"a Leave first", bytesOf({rm::Leave{}, rm::RaiseEvent{50, std::int32_t(1)}}), 0},
      {"the last event cut short", cut, one.size()},
      {"an undecodable frame after an event", garbage, one.size()},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoomService::leadingEvents(c.bytes), c.taken) << c.what;
}

TEST_F(RoomServiceTest, TheRoomsLaneRelaysItsMembersEventsAndDropsAFormerMembers) {
  RoomClient a = host("lane-a", rm::Create{"lane", 4, {}, {}, true, true});
  RoomClient b = roomClient("lane-b");
  send(b, rm::Join{"lane"});
  ASSERT_TRUE(a->lane && b->lane);
  // Compares the lanes themselves: members of a room share one, which lets their events be put in
  // a single order.
  EXPECT_EQ(a->lane, b->lane) << "one lane per room";
  const auto actorB = b->last<rm::Joined>().room.ownActor;

  std::vector<std::uint8_t> events;
  rm::appendFrame(events, rm::RaiseEvent{50, std::int32_t(7)});
  // Exceeds the limit on event text, so of the two frames only the first is relayed and A must end
  // up with exactly one event.
  rm::appendFrame(events, rm::RaiseEvent{51, std::string(5000, 'x')});  // over the text limit
  // Hands encoded frames straight to the lane, bypassing the receive path used by send. The
  // connection id tells the lane who the sender is.
  b->lane->relayEvents(b.id, events);
  ASSERT_EQ(a->all<rm::Event>().size(), 1u);
  EXPECT_EQ(a->last<rm::Event>().senderActor, actorB);
  EXPECT_EQ(b->last<rm::Error>().code, rm::Errc::InvalidRequest) << "the sender hears why";

  // Keeps a copy, because leaving resets the one on B's connection. It stands for a transport that
  // still holds the lane when late bytes arrive.
  const auto kept = b->lane;
  send(b, rm::Leave{});
  EXPECT_FALSE(b->lane) << "out of the room, out of its lane";
  a->clear();
  // Membership is checked when events are relayed, not when the lane was obtained, so holding an
  // old lane gives a former member no way in.
  kept->relayEvents(b.id, events);
  EXPECT_FALSE(a->has<rm::Event>()) << "a former member's late events go nowhere";
  send(a, rm::Leave{});
  kept->relayEvents(a.id, events);  // the room is gone; the lane still answers safely
  EXPECT_EQ(core.rooms().stats().rooms, 0u);
}

}  // namespace
}  // namespace zx::server::testing
