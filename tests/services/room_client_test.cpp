// The room client over the in-memory network and the real server core.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/services/rig.h"

namespace zx::services::testing {
namespace {

// Follows one table from a failed search to a full room, with a third phone searching under
// another key as the counterexample.
TEST(RoomClient, TwoPhonesMeetOnEqualKeysOnly) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  Phone& c = rig.add("c");
  for (Phone* p : {&a, &b, &c}) rig.connectRoom(*p);

  // Nobody waits yet: the search fails and the first phone opens a room of its own.
  a.call([&] { a.room().joinRandomRoom({{"m", "ClassicTwoPlayer500"}}); });
  ASSERT_TRUE(rig.runUntil([&] { return a.roomLog.saw("randomFailed:NoMatchFound"); }));
  RoomOptions options;
  options.maxMembers = 2;
  // "bt" is sent only to show that the server overrules it, while "fp" should come through
  // unchanged.
  options.properties = {{"m", "ClassicTwoPlayer500"}, {"bt", "1,2;2.0,2.1"}, {"fp", "1"}};
  // The server deals a table's dice: its own bot script and the seed's hash replace the host's.

  options.lobbyProperties = {"m", "v"};
  a.call([&] { a.room().createRoom("", options); });
  ASSERT_TRUE(rig.runUntil([&] { return a.room().inRoom(); }));
  EXPECT_TRUE(a.room().isHost());
  EXPECT_FALSE(a.room().roomName().empty());

  // A different stake keeps the third phone out; the same key lets the second in.
  c.call([&] { c.room().joinRandomRoom({{"m", "ClassicTwoPlayer10000"}}); });
  b.call([&] { b.room().joinRandomRoom({{"m", "ClassicTwoPlayer500"}}); });
  // Both views are waited for, because `b` may be inside before `a` is told.
  ASSERT_TRUE(rig.runUntil([&] { return b.room().inRoom() && a.room().memberCount() == 2; }));
  // The searches of `c` and `b` were sent together, so the refusal may come before or after the
  // join.
  ASSERT_TRUE(rig.runUntil([&] { return c.roomLog.saw("randomFailed:NoMatchFound"); }));
  EXPECT_FALSE(c.room().inRoom());

  EXPECT_EQ(b.room().roomName(), a.room().roomName());
  EXPECT_EQ(b.room().roomProperties().at("fp"), "1");  // unlisted properties reach members
  EXPECT_NE(b.room().roomProperties().at("bt"), "1,2;2.0,2.1");
  // The options above never set "sh", so its presence shows that the server added it.
  EXPECT_EQ(b.room().roomProperties().at("sh").size(), 64u);
  EXPECT_FALSE(b.room().isHost());
  EXPECT_EQ(b.room().hostActor(), a.room().ownActor());
  ASSERT_EQ(b.room().otherMembers().size(), 1u);
  EXPECT_EQ(b.room().otherMembers()[0].name, a.playerId);
  EXPECT_EQ(b.room().memberName(), b.playerId);
  EXPECT_TRUE(a.roomLog.saw("entered:" + b.playerId));

  // The creator hears of the creation before the join, with the room already in view.
  auto created = std::find(a.roomLog.log.begin(), a.roomLog.log.end(), "created");
  // Must hold before the next line, which steps the iterator on by one. The two entries have to be
  // neighbours, not merely in this order.
  ASSERT_NE(created, a.roomLog.log.end());
  EXPECT_EQ(*(created + 1), "joined");
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Three phones that search one two-seat table in the same frame: two share a room, the third
// opens the next one; only creators hear onCreatedRoom.
TEST(RoomClient, JoinOrCreateSeatsPhonesThatSearchTogether) {
  Rig rig;
  std::vector<Phone*> phones = {&rig.add("a"), &rig.add("b"), &rig.add("c")};
  for (Phone* p : phones) rig.connectRoom(*p);
  RoomOptions options;
  options.maxMembers = 2;
  options.properties = {{"m", "ClassicTwoPlayer500"}, {"fp", "1"}};
  options.lobbyProperties = {"m", "v"};
  // No step runs between the three requests, so none of the phones can know of another's room when
  // it asks. The server has to settle who creates and who joins.
  for (Phone* p : phones)
    p->call([&] { p->room().joinOrCreateRoom({{"m", "ClassicTwoPlayer500"}}, options); });
  ASSERT_TRUE(rig.runUntil([&] {
    return std::all_of(phones.begin(), phones.end(), [](Phone* p) { return p->room().inRoom(); });
  }));
  std::map<std::string, std::vector<Phone*>> rooms;
  for (Phone* p : phones) rooms[p->room().roomName()].push_back(p);
  // Three phones at two seats each need two rooms: one with two phones and one with a single
  // phone. Which phone ends up where is left open, so the checks below go by room.
  ASSERT_EQ(rooms.size(), 2u);
  for (auto& [name, inside] : rooms) {
    int creators = 0;
    for (Phone* p : inside) {
      // Nobody has left yet, so the host is still the phone that created the room. That makes
      // `isHost` a second source to hold the "created" entry against.
      const bool creator = p->room().isHost();
      creators += creator;
      EXPECT_EQ(p->roomLog.saw("created"), creator) << name;
      EXPECT_TRUE(p->roomLog.saw("joined")) << name;
      EXPECT_EQ(p->room().roomProperties().at("sh").size(), 64u) << "a table's dice, either way";
    }
    EXPECT_EQ(creators, 1) << name;
  }
  // A request whose room the next searcher could not find is refused as a failed creation.
  Phone& d = rig.add("d");
  rig.connectRoom(d);
  d.call([&] { d.room().joinOrCreateRoom({{"m", "ClassicTwoPlayer500"}}, RoomOptions{}); });
  // `joinOrCreateRoom` was given a filter on "m", but the default options list no properties for
  // the lobby, so the refusal comes through the creation callback.
  ASSERT_TRUE(rig.runUntil([&] { return d.roomLog.saw("createFailed:InvalidRequest"); }));
  EXPECT_FALSE(d.room().inRoom());
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Latencies between 1 and 250 ms span many frames, so a later event can draw a much shorter delay
// than an earlier one. Each sender's order must still hold for every receiver; how different
// senders interleave is not checked.
TEST(RoomClient, EventsKeepEachSendersOrderUnderJitter) {
  LocalNetworkConfig config;
  config.minLatencyMs = 1;
  config.maxLatencyMs = 250;
  config.seed = 42;
  Rig rig(config);
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  Phone& c = rig.add("c");
  for (Phone* p : {&a, &b, &c}) rig.connectRoom(*p);
  rig.meet(a, {&b, &c});

  // Each phone raises 120 events over many frames, all three content kinds mixed.
  std::map<Phone*, std::vector<ReceivedEvent>> sent;
  for (int i = 0; i < 120; ++i) {
    for (Phone* p : {&a, &b, &c}) {
      // Rounds divisible by three keep this empty content. Round 0 sends it with code 172, round 4
      // sends the number 3993 with code 51, and round 5 sends "5;" plus the player id with code
      // 52.
      EventContent content;
      if (i % 3 == 1) content = int32_t(i * 1000 - 7);
      if (i % 3 == 2) content = std::to_string(i) + ";" + p->playerId;
      uint8_t code = static_cast<uint8_t>(i % 3 == 0 ? 172 : 50 + i % 3);
      p->room().raiseEvent(code, content);
      sent[p].push_back({p->room().ownActor(), code, content});
    }
    // Stepping in every fourth round sends several events of one phone within a single frame,
    // where order is easiest to lose. The last three rounds go out during the wait below.
    if (i % 4 == 0) rig.runtime.step();
  }
  // Each phone should receive 240 events: 120 from each of the two others and none of its own.
  ASSERT_TRUE(rig.runUntil(
      [&] {
        return a.roomLog.events.size() == 240 && b.roomLog.events.size() == 240 &&
               c.roomLog.events.size() == 240;
      },
      30));
  rig.runtime.advance(1);  // nothing more arrives: no duplicates, nothing back to a sender

  for (Phone* receiver : {&a, &b, &c}) {
    // Checked again after the extra second, since a duplicate would only show up now.
    ASSERT_EQ(receiver->roomLog.events.size(), 240u);
    for (Phone* sender : {&a, &b, &c}) {
      std::vector<ReceivedEvent> got;
      // Filtering keeps the order of arrival, so `got` can be compared with the sent list as it
      // stands.
      for (const auto& e : receiver->roomLog.events)
        if (e.sender == sender->room().ownActor()) got.push_back(e);
      if (sender == receiver)
        EXPECT_TRUE(got.empty());
      else
        EXPECT_EQ(got, sent[sender])
            << receiver->device->name() << " from " << sender->device->name();
    }
  }
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Two ways for a phone to vanish: its network drops, or it is switched off.
enum class Vanish { NetworkCut, SwitchedOff };

// Runs the same test once for each way of vanishing, since the remaining members should see no
// difference.
class MemberGone : public ::testing::TestWithParam<Vanish> {};

TEST_P(MemberGone, OthersSeeItLeaveAndTheHostRolePass) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  Phone& c = rig.add("c");
  for (Phone* p : {&a, &b, &c}) rig.connectRoom(*p);
  rig.meet(a, {&b, &c});
  // Read while `a` is still there; once its device is removed, `a.room()` can no longer be used.
  const int hostActor = a.room().ownActor();
  const std::string hostName = a.playerId;

  if (GetParam() == Vanish::NetworkCut) {
    EXPECT_EQ(rig.net.cut("a"), 1);  // the chat is not connected, only the room
  } else {
    // From here on `a.device` must not be touched, which is why the checks on `a` itself at the
    // end run only for the network cut.
    rig.runtime.remove(*a.device);
  }
  // Waiting for exactly one entry on each side also sets up the index 0 reads below.
  ASSERT_TRUE(
      rig.runUntil([&] { return b.roomLog.left.size() == 1 && c.roomLog.left.size() == 1; }));
  for (Phone* p : {&b, &c}) {
    // The notice names the member by its old actor number and name, although it is already gone
    // from the count: three members less one leaves two.
    EXPECT_EQ(p->roomLog.left[0], (RoomMember{hostActor, hostName}));
    EXPECT_EQ(p->room().memberCount(), 2);
    // The host change is a separate notice and may arrive after the leaving, so it gets a wait of
    // its own. Both remaining phones must name `b`.
    ASSERT_TRUE(rig.runUntil([&] { return p->roomLog.saw("host:" + b.playerId); }));
  }
  // `meet` let `b` in before `c`, so `b` has the lower number and is next in line.
  EXPECT_TRUE(b.room().isHost());  // the lowest remaining actor
  EXPECT_FALSE(c.room().isHost());
  if (GetParam() == Vanish::NetworkCut) {
    ASSERT_TRUE(rig.runUntil([&] { return !a.roomLog.disconnects.empty(); }));
    EXPECT_EQ(a.roomLog.disconnects[0], DisconnectCause::ConnectionLost);
    EXPECT_FALSE(a.room().inRoom());
    EXPECT_FALSE(a.room().isConnectedAndReady());
  }
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, MemberGone,
                         ::testing::Values(Vanish::NetworkCut, Vanish::SwitchedOff));

TEST(RoomClient, LobbyListsOpenVisibleRoomsWithListedPropertiesOnly) {
  Rig rig;
  Phone& creator = rig.add("creator");
  Phone& watcher = rig.add("watcher");
  // The watcher needs its own connection, but it never enters the room; it sees only what the
  // lobby shows.
  for (Phone* p : {&creator, &watcher}) rig.connectRoom(*p);
  watcher.call([&] { watcher.room().joinLobby(); });
  ASSERT_TRUE(rig.runUntil([&] { return watcher.room().inLobby(); }));

  RoomOptions options;
  options.maxMembers = 4;
  options.properties = {{"pc", "2000"}, {"secret", "x"}};
  // Of the two properties only "pc" is listed, so "secret" must be absent from what the watcher
  // receives.
  options.lobbyProperties = {"pc"};
  creator.call([&] { creator.room().createRoom("04711234", options); });
  ASSERT_TRUE(rig.runUntil([&] { return watcher.room().roomList().size() == 1; }));
  // Refers into the watcher's current list, so it is read before the room is hidden and the list
  // changes.
  const RoomInfo& info = watcher.room().roomList()[0];
  EXPECT_EQ(info.name, "04711234");
  EXPECT_EQ(info.properties, (RoomProperties{{"pc", "2000"}}));
  EXPECT_EQ(info.memberCount, 1);
  EXPECT_EQ(info.maxMembers, 4);

  creator.room().setVisible(false);
  // Hiding takes the room off the list even though it still exists and its creator is still
  // inside.
  ASSERT_TRUE(rig.runUntil([&] { return watcher.room().roomList().empty(); }));
  EXPECT_TRUE(watcher.roomLog.saw("roomlist"));
  EXPECT_FALSE(creator.room().isVisible());
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// One way for a join to fail: `prepare` changes the host's room once it exists, the guest then
// tries `target`, and `expected` is the exact entry its log must gain.
struct JoinCase {
  const char* name;
  std::function<void(Phone& host)> prepare;
  std::string target;
  std::string expected;
};

TEST(RoomClient, JoinAndCreateFailuresAreReported) {
  // "FULL" is a marker and not a room name; the loop swaps it for the real name after filling the
  // room.
  std::vector<JoinCase> cases = {
      {"missing room", [](Phone&) {}, "00000000", "joinFailed:NotFound"},
      {"closed room", [](Phone& h) { h.room().setOpen(false); }, "12345678",
       "joinFailed:RoomClosed"},
      {"full room", [](Phone&) {}, "FULL", "joinFailed:RoomFull"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case gets a new rig, so the fixed room name is free again and no log entry carries
    // over.
    Rig rig;
    Phone& host = rig.add("host");
    Phone& guest = rig.add("guest");
    Phone& third = rig.add("third");
    for (Phone* p : {&host, &guest, &third}) rig.connectRoom(*p);
    RoomOptions options;
    options.maxMembers = 2;
    host.call([&] { host.room().createRoom("12345678", options); });
    ASSERT_TRUE(rig.runUntil([&] { return host.room().inRoom(); }));
    tc.prepare(host);
    std::string target = tc.target;
    if (target == "FULL") {
      target = "12345678";
      // With two seats, the host and `third` fill the room, so the guest would be the third
      // member.
      third.room().joinRoom(target);
      ASSERT_TRUE(rig.runUntil([&] { return third.room().inRoom(); }));
    }
    // Gives `setOpen(false)` time to reach the server. Without the pause the guest's join could
    // overtake it and succeed.
    rig.runtime.advance(0.2);
    guest.call([&] { guest.room().joinRoom(target); });
    ASSERT_TRUE(rig.runUntil([&] { return guest.roomLog.saw(tc.expected); }))
        << guest.roomLog.log.back();
    EXPECT_FALSE(guest.room().inRoom());
    // The failed phone can still match afterwards.
    guest.call([&] { guest.room().createRoom("", {}); });
    // A refused join must not leave the client stuck in a half-joined state, so the guest has to
    // be able to create a room right away.
    ASSERT_TRUE(rig.runUntil([&] { return guest.room().inRoom(); }));
    EXPECT_EQ(rig.misplacedCallbacks(), 0);
  }
}

TEST(RoomClient, CreateWithATakenNameFails) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectRoom(*p);
  a.room().createRoom("55555555", {});
  // `b` may ask only once the name is really taken; otherwise it would be open which of the two
  // creations fails.
  ASSERT_TRUE(rig.runUntil([&] { return a.room().inRoom(); }));
  b.call([&] { b.room().createRoom("55555555", {}); });
  ASSERT_TRUE(rig.runUntil([&] { return b.roomLog.saw("createFailed:NameTaken"); }));
  EXPECT_FALSE(b.roomLog.saw("created"));
}

TEST(RoomClient, LeavingReturnsToMatchmakingAndTheLobby) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectRoom(*p);
  rig.meet(a, {&b});
  // Drops the entries from connecting and joining, so the whole log can be compared below and the
  // wait cannot end on the earlier "connected".
  b.roomLog.log.clear();
  b.call([&] { b.room().leaveRoom(); });
  ASSERT_TRUE(rig.runUntil([&] { return b.roomLog.saw("connected"); }));
  // Leaving gives exactly these two entries in this order: first out of the room, then ready for
  // matchmaking again.
  EXPECT_EQ(b.roomLog.log, (std::vector<std::string>{"leftRoom", "connected"}));
  EXPECT_FALSE(b.room().inRoom());
  ASSERT_TRUE(rig.runUntil([&] { return a.roomLog.saw("memberLeft:" + b.playerId); }));
  EXPECT_TRUE(a.room().isHost());

  // No new `connect` is needed: the "connected" entry already means that lobby requests are
  // accepted.
  b.call([&] { b.room().joinLobby(); });
  ASSERT_TRUE(rig.runUntil([&] { return b.room().inLobby(); }));
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

TEST(RoomClient, PropertiesSetByOneMemberReachTheOthers) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectRoom(*p);
  rig.meet(a, {&b});
  a.room().setRoomProperties({{"fp", "1"}});
  EXPECT_EQ(a.room().roomProperties().at("fp"), "1");  // the own view changes at once
  // `b` gets the change over the network, so unlike the setter it sees the new value only some
  // frames later.
  ASSERT_TRUE(rig.runUntil([&] { return b.room().roomProperties().count("fp") == 1; }));
  EXPECT_EQ(b.room().roomProperties().at("fp"), "1");
  EXPECT_TRUE(b.roomLog.saw("properties"));
}

TEST(RoomClient, RequestsBeforeConnectingFailOnALaterFrame) {
  Rig rig;
  Phone& a = rig.add("a");
  // Wrapped in `call` so that an answer given from within a request would be counted at the end.
  a.call([&] {
    a.room().createRoom("", {});
    a.room().joinRandomRoom({});
    a.room().joinOrCreateRoom({{"m", "k"}}, {});
    a.room().joinRoom("x");
    a.room().raiseEvent(50, {});  // dropped with a log line
  });
  rig.runtime.step();
  // The answers come in the order of the requests. `joinOrCreateRoom` answers as a failed
  // creation, and the dropped event leaves no entry.
  EXPECT_EQ(a.roomLog.log,
            (std::vector<std::string>{"createFailed:NotReady", "randomFailed:NotReady",
                                      "createFailed:NotReady", "joinFailed:NotReady"}));
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

TEST(RoomClient, AForgedTokenIsRefused) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  // Login alone is enough here: both phones need tokens, but no room connection may exist yet.
  rig.login(a);
  rig.login(b);
  // b's genuine token presented as a's: the server checks whose token it is.
  a.room().connect(kAppId, "1.4", {a.playerId, {{"username", a.playerId}, {"Token", b.token}}});
  ASSERT_TRUE(rig.runUntil([&] { return !a.roomLog.disconnects.empty(); }));
  EXPECT_EQ(a.roomLog.disconnects[0], DisconnectCause::AuthenticationFailed);
  // The refusal must come before the client ever reports itself connected.
  EXPECT_FALSE(a.roomLog.saw("connected"));
  // A fresh connect with the right token works.
  a.room().connect(kAppId, "1.4", rig.auth(a));
  ASSERT_TRUE(rig.runUntil([&] { return a.room().isConnectedAndReady(); }));
}

TEST(RoomClient, DisconnectIsReportedAndAllowsReconnecting) {
  Rig rig;
  Phone& a = rig.add("a");
  Phone& b = rig.add("b");
  for (Phone* p : {&a, &b}) rig.connectRoom(*p);
  rig.meet(a, {&b});
  a.call([&] { a.room().disconnect(); });
  // The own view leaves the room at once, while the disconnect callback comes on a later frame and
  // `b` hears of it over the network.
  EXPECT_FALSE(a.room().inRoom());
  ASSERT_TRUE(rig.runUntil([&] { return a.roomLog.saw("disconnected:ClientRequest"); }));
  ASSERT_TRUE(rig.runUntil([&] { return b.roomLog.saw("memberLeft:" + a.playerId); }));
  a.room().connect(kAppId, "1.4", rig.auth(a));
  ASSERT_TRUE(rig.runUntil([&] { return a.room().isConnectedAndReady(); }));
  EXPECT_EQ(rig.misplacedCallbacks(), 0);
}

// Two extra listeners wait for the same callback, and the first removes both while the client is
// still going through its listeners.
TEST(RoomClient, AListenerRemovedMidDispatchIsNotCalledAgain) {
  Rig rig;
  Phone& a = rig.add("a");
  struct SelfRemoving : RoomListener {
    RoomClient* client = nullptr;
    RoomListener* other = nullptr;
    int calls = 0;
    void onConnectedToMaster() override {
      ++calls;
      // `other` was added later, so its turn in this round is still to come; the removal must take
      // effect within the running round and not only from the next one.
      client->removeListener(*other);
      client->removeListener(*this);
    }
  };
  struct Counting : RoomListener {
    int calls = 0;
    void onConnectedToMaster() override { ++calls; }
  };
  // Both listeners live on this stack and are gone before the rig is, so they must be off the
  // client's list by then. The callback sees to that.
  SelfRemoving first;
  Counting second;
  first.client = &a.room();
  first.other = &second;
  a.room().addListener(first);
  a.room().addListener(second);
  rig.connectRoom(a);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
}

}  // namespace
}  // namespace zx::services::testing
