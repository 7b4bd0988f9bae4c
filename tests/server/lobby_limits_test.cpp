/*
 * Drives the room service up to its limits on the lobby: listed bytes in one room, the size of a
 * list frame, the data waiting for a slow reader, and the rooms, listed bytes and failed joins of
 * one address. Most tests lower a limit in the settings and build a core of their own, so a few
 * requests are enough to cross it. Tokens signed by the fixture's core work there because the
 * settings share one secret. Time stands still unless a test moves `clock`, and the tests call
 * flushLobby() themselves to let a held-back list continue.
 */
#include "tests/server/core_fixture.h"

#include <map>

#include "rules/offered_tables.h"

namespace zx::server::testing {
namespace {

using Props = rm::Properties;

class LobbyLimitsTest : public CoreTest {
 protected:
  // Returns the client whether or not the room was created, so a test can look at the refusal.
  RoomClient host(const std::string& player, rm::Create create) {
    RoomClient c = roomClient(player);
    send(c, create);
    return c;
  }
  RoomClient lobbyMember(const std::string& player) {
    RoomClient c = roomClient(player);
    send(c, rm::JoinLobby{});
    return c;
  }
};

TEST_F(LobbyLimitsTest, ListedPropertiesHaveATotalCapOnCreateAndOnChange) {
  const std::size_t cap = testSettings().realtime.maxListedPropertyBytes;
  const std::string atCap(cap - 1, 'v');  // key "g" + value = the cap exactly

  // One byte over the cap: 1 for the key and `cap` for the value.
  RoomClient tooBig = host("A", rm::Create{"a", 4, {{"g", atCap + "v"}}, {"g"}, true, true});
  EXPECT_EQ(tooBig->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest);
  EXPECT_FALSE(tooBig->has<rm::Joined>());

  // "g" alone fills the cap, so the two bytes of "x" and "1" tip it over.
  RoomClient spread =
      host("B", rm::Create{"b", 4, {{"g", atCap}, {"x", "1"}}, {"g", "x"}, true, true});
  EXPECT_TRUE(spread->has<rm::CreateFailed>()) << "the cap is on all listed properties together";

  RoomClient unlisted = host(
      "C", rm::Create{"c", 4, {{"g", atCap}, {"big", std::string(4000, 'u')}}, {"g"}, true, true});
  ASSERT_TRUE(unlisted->has<rm::Joined>()) << "at the cap, and unlisted properties do not count";

  RoomClient guest = roomClient("D");
  send(guest, rm::Join{"c"});
  // Drops what joining brought, so a PropertiesChanged seen later could only come from the refused
  // change.
  guest->clear();
  send(unlisted, rm::SetProperties{{{"g", atCap + "v"}}});
  EXPECT_EQ(unlisted->last<rm::Error>().code, rm::Errc::InvalidRequest);
  // The host is told of the error but keeps its connection and its room.
  EXPECT_FALSE(unlisted->last<rm::Error>().closing);
  EXPECT_FALSE(guest->has<rm::PropertiesChanged>()) << "a refused change reaches nobody";
  // A newcomer is sent the stored properties, which shows that the refused value was not kept
  // either.
  RoomClient late = roomClient("E");
  send(late, rm::Join{"c"});
  EXPECT_EQ(late->last<rm::Joined>().room.properties.at("g"), atCap);
}

TEST_F(LobbyLimitsTest, FullListIsSplitByEncodedSize) {
  CoreSettings settings = testSettings();
  settings.realtime.roomListFrameBytes = 8 * 1024;
  // A second core with its own rooms, sharing the fixture's store, mailer and clock.
  ServerCore small(settings, store, mailer, [this] { return clock; });
  std::vector<std::unique_ptr<RoomConn>> hosts;
  auto connect = [&](RoomConn& c, const std::string& p) {
    const ConnectionId id = small.rooms().open(c);
    small.rooms().receive(id, rm::Connect{kApp, "1.4", p, p, token(p)});
    return id;
  };
  // 40 rooms with 1000-byte values are about 40 KB of list, which needs at least five frames of 8
  // KB.
  constexpr int kRooms = 40;
  for (int i = 0; i < kRooms; ++i) {
    hosts.push_back(std::make_unique<RoomConn>());
    const ConnectionId id = connect(*hosts.back(), "H" + std::to_string(i));
    small.rooms().receive(
        id, rm::Create{"", 2, {{"g", std::string(1000, 'a' + i % 26)}}, {"g"}, true, true});
    ASSERT_TRUE(hosts.back()->has<rm::Joined>());
  }
  RoomConn lobby;
  small.rooms().receive(connect(lobby, "L"), rm::JoinLobby{});
  const auto lists = lobby.all<rm::RoomListUpdate>();
  ASSERT_GT(lists.size(), 1u);
  std::size_t rooms = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // Only the first part tells the client to empty its list; a reset on a later part would throw
    // away the rooms before it.
    EXPECT_EQ(lists[i].reset, i == 0);
    rooms += lists[i].rooms.size();
  }
  // The parts together hold as many rooms as were created, so splitting drops none at the joints.
  EXPECT_EQ(rooms, std::size_t{kRooms});
  for (const auto& frame : lobby.frames) EXPECT_LE(frame->size(), 8u * 1024 + 4);
}

TEST_F(LobbyLimitsTest, OnlyChangesOfListedPropertiesReachTheLobby) {
  RoomClient a = host("A", rm::Create{"r", 4, {{"g", "k"}}, {"g"}, true, true});
  RoomClient lobby = lobbyMember("L");
  // Forgets the list that came on entering, so that only later updates are counted.
  lobby->clear();
  for (int i = 0; i < 50; ++i) send(a, rm::SetProperties{{{"turn", std::to_string(i)}}});
  EXPECT_FALSE(lobby->has<rm::RoomListUpdate>()) << "the lobby never sees unlisted properties";
  // Members of the room still get every change; only the lobby is spared.
  EXPECT_EQ(a->all<rm::PropertiesChanged>().size(), 50u);
  // A mixed change gives one lobby update, and it carries the listed part alone.
  send(a, rm::SetProperties{{{"g", "k2"}, {"turn", "x"}}});
  ASSERT_EQ(lobby->all<rm::RoomListUpdate>().size(), 1u);
  EXPECT_EQ(lobby->last<rm::RoomListUpdate>().rooms.at(0).listed, (Props{{"g", "k2"}}));
}

TEST_F(LobbyLimitsTest, LeaveOutsideARoomLeavesTheLobby) {
  RoomClient lobby = lobbyMember("L");
  // Leave acts on the lobby when the client is in no room, and is answered like leaving a room.
  send(lobby, rm::Leave{});
  EXPECT_TRUE(lobby->has<rm::Left>());
  lobby->clear();
  host("A", rm::Create{"r", 4, {{"g", "k"}}, {"g"}, true, true});
  EXPECT_FALSE(lobby->has<rm::RoomListUpdate>()) << "out of the lobby";
  // With neither room nor lobby left to leave, the same request is now an error.
  send(lobby, rm::Leave{});
  EXPECT_EQ(lobby->last<rm::Error>().code, rm::Errc::NotInRoom)
      << "neither in a room nor in the lobby";
  EXPECT_EQ(core.rooms().stats().lobbyMembers, 0u);
}

// A reader the test drives: frames count as waiting until it reads them.
struct PacedReader : RoomConn {
  // Bytes sent since the last readAll(). The frames are decoded at once all the same, so a test
  // sees everything sent, read or not.
  std::size_t unread = 0;
  void send(const protocol::SharedFrame& frame) override {
    unread += frame->size();
    RoomConn::send(frame);
  }
  // The service's view of how far this reader lags; it holds back list parts according to this
  // number.
  std::size_t pendingBytes() override { return unread; }
  // Takes everything at once, but asks for nothing: more comes only with the next flush or change.
  void readAll() { unread = 0; }
};

// Sets its small limits before the core is built, and keeps each room's host so that a test can
// change or close that room later.
class PacedLobbyTest : public ::testing::Test {
 protected:
  static CoreSettings settings() {
    CoreSettings s = testSettings();
    s.realtime.roomListFrameBytes = 8 * 1024;
    // Parts of up to 8 KB are sent until about 16 KB are waiting. The backlog of 8 rooms below
    // limits how many changes are remembered for a reader that has stopped; beyond it the list
    // starts over.
    s.realtime.lobbyPendingBytes = 16 * 1024;
    s.realtime.lobbyBacklogRooms = 8;
    return s;
  }
  std::int64_t clock = 1'700'000'000;
  InMemoryAccountStore store;
  RecordingMailer mailer;
  ServerCore core{settings(), store, mailer, [this] { return clock; }};
  std::vector<std::unique_ptr<RoomConn>> hosts;
  std::map<std::string, ConnectionId> hostOf;

  ConnectionId connect(RoomConn& c, const std::string& player) {
    const ConnectionId id = core.rooms().open(c);
    core.rooms().receive(id, rm::Connect{kApp, "1.4", player, player,
                                         core.tokens().sign({player, kApp, clock + 600})});
    return id;
  }
  void openRooms(int count, std::size_t valueBytes) {
    for (int i = 0; i < count; ++i) {
      hosts.push_back(std::make_unique<RoomConn>());
      // Numbered by the rooms opened so far, so a second call would continue the names instead of
      // repeating them.
      const std::string name = "room" + std::to_string(hostOf.size());
      const ConnectionId id = connect(*hosts.back(), "H" + name);
      core.rooms().receive(
          id, rm::Create{name, 4, {{"g", std::string(valueBytes, 'x')}}, {"g"}, true, true});
      hostOf[name] = id;
    }
  }
  // What the reader's list holds after applying every update in order, as a client does.
  static std::map<std::string, rm::RoomInfo> view(const RoomConn& reader) {
    // Order matters: a reset empties the list, a removed room is erased, and any other entry
    // replaces the one of the same name.
    std::map<std::string, rm::RoomInfo> list;
    for (const auto& update : reader.all<rm::RoomListUpdate>()) {
      if (update.reset) list.clear();
      for (const auto& room : update.rooms) {
        if (room.removed)
          list.erase(room.name);
        else
          list[room.name] = room;
      }
    }
    return list;
  }
};

TEST_F(PacedLobbyTest, LongListGoesInPartsAsTheReaderTakesThem) {
  openRooms(100, 900);  // about 90 KB of list, far more than may wait for one reader
  PacedReader reader;
  core.rooms().receive(connect(reader, "L"), rm::JoinLobby{});
  // The budget can be overshot by one part, because a part may still be added while less than 16
  // KB are waiting; hence the bound of 16 KB plus 8 KB.
  const std::size_t firstGo = reader.unread;
  EXPECT_LT(firstGo, 16u * 1024 + 8u * 1024 + 64)
      << "what waits stays within the budget and one part";
  EXPECT_LT(view(reader).size(), 100u);
  core.rooms().flushLobby();
  EXPECT_EQ(reader.unread, firstGo) << "nothing more while the reader has not read";

  // Changes meanwhile: a room already sent, one not yet sent, and one removed before it was sent.
  core.rooms().receive(hostOf["room0"], rm::SetProperties{{{"g", "changed"}}});
  core.rooms().receive(hostOf["room90"], rm::SetProperties{{{"g", "late"}}});
  core.rooms().disconnect(hostOf["room95"]);
  // The first round always runs; after that the loop goes on as long as the last flush brought
  // something. The limit of 50 ends the test even if the list never did.
  for (int round = 0; round < 50 && (round == 0 || reader.unread > 0); ++round) {
    reader.readAll();
    core.rooms().flushLobby();
  }
  const auto list = view(reader);
  // All 100 rooms but the one whose host disconnected.
  EXPECT_EQ(list.size(), 99u);
  EXPECT_EQ(list.at("room0").listed.at("g"), "changed");
  EXPECT_EQ(list.at("room90").listed.at("g"), "late");
  EXPECT_FALSE(list.count("room95"));
  const auto updates = reader.all<rm::RoomListUpdate>();
  // Three changes stay within the backlog of 8, so the list carries on where it stopped and is not
  // begun again.
  for (std::size_t i = 0; i < updates.size(); ++i) EXPECT_EQ(updates[i].reset, i == 0) << i;
  for (const auto& frame : reader.frames) EXPECT_LE(frame->size(), 8u * 1024 + 4);
}

TEST_F(PacedLobbyTest, AReaderInStepGetsChangesAtOnceAndOneFarBehindStartsAfresh) {
  openRooms(20, 10);
  // Neither reader calls readAll() at first; 20 rooms with 10-byte values are simply so small that
  // `steady` stays far below the budget.
  PacedReader steady, stalled;
  core.rooms().receive(connect(steady, "S"), rm::JoinLobby{});
  core.rooms().receive(connect(stalled, "T"), rm::JoinLobby{});
  ASSERT_EQ(view(steady).size(), 20u);
  ASSERT_EQ(view(stalled).size(), 20u);
  // Pretends that 1 MB is waiting, well above the 16 KB budget, so from here on nothing more may
  // be sent to this reader.
  stalled.unread = 1 << 20;  // stops reading
  steady.clear();
  // 20 changed rooms against a backlog of 8, so for `stalled` the separate changes cannot all be
  // remembered.
  for (int i = 0; i < 20; ++i)
    core.rooms().receive(hostOf["room" + std::to_string(i)],
                         rm::SetProperties{{{"g", "v" + std::to_string(i)}}});
  EXPECT_EQ(steady.all<rm::RoomListUpdate>().size(), 20u)
      << "one update per change, none held back";
  const std::size_t stalledFrames = stalled.frames.size();
  core.rooms().flushLobby();
  EXPECT_EQ(stalled.frames.size(), stalledFrames) << "a stalled reader's queue does not grow";

  stalled.readAll();
  core.rooms().flushLobby();
  const auto updates = stalled.all<rm::RoomListUpdate>();
  ASSERT_GT(updates.size(), 1u);
  // The fresh list may arrive in one update or two, so the reset is looked for in the last two.
  EXPECT_TRUE(updates[updates.size() - 1].reset || updates[updates.size() - 2].reset)
      << "more changes than it remembers: the list comes again from the start";
  // Includes the frames from before the stall; the reset wipes those, and every room must then
  // show its newest value.
  const auto list = view(stalled);
  ASSERT_EQ(list.size(), 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(list.at("room" + std::to_string(i)).listed.at("g"), "v" + std::to_string(i));
}

// One set of limits and the rooms that a single address tries to create under it.
struct ShareCase {
  const char* what;
  std::size_t maxRooms;
  std::size_t maxBytes;
  std::vector<std::size_t> valueBytes;  // rooms created from one address, in order
  std::size_t created;                  // how many of them succeed
};

TEST_F(LobbyLimitsTest, RoomsAndListedBytesAreBoundedPerAddress) {
  // Each room: 5-byte name ("rN" padded) + key "g" + value.
  const std::vector<ShareCase> cases = {
      {"room count", 2, 1 << 20, {10, 10, 10}, 2},
      {"listed bytes", 100, 200, {90, 90, 90}, 2},
      {"exactly at the byte cap", 100, 2 * (5 + 1 + 94), {94, 94}, 2},
  };
  // Traced for "listed bytes": a room costs 5 + 1 + 90 = 96, so two use 192 of the 200 and a third
  // would make 288. In the last case two rooms cost 100 each and reach the cap exactly, which is
  // allowed.
  for (const auto& c : cases) {
    CoreSettings settings = testSettings();
    settings.realtime.maxRoomsPerAddress = c.maxRooms;
    settings.realtime.maxListedBytesPerAddress = c.maxBytes;
    ServerCore shared(settings, store, mailer, [this] { return clock; });
    std::vector<std::unique_ptr<RoomConn>> conns;
    // Leaves the new connection at conns.back(), where the caller reads the outcome; the id is
    // returned even if the room was refused.
    auto create = [&](const std::string& peer, const std::string& room, std::size_t bytes) {
      conns.push_back(std::make_unique<RoomConn>());
      const std::string player = peer + room;
      const ConnectionId id = shared.rooms().open(*conns.back(), peer);
      shared.rooms().receive(id, rm::Connect{kApp, "1.4", player, player, token(player)});
      shared.rooms().receive(
          id, rm::Create{room, 4, {{"g", std::string(bytes, 'v')}}, {"g"}, true, true});
      return id;
    };
    std::size_t created = 0;
    ConnectionId first = 0;
    for (std::size_t i = 0; i < c.valueBytes.size(); ++i) {
      // Counting from 1000 keeps each name at five bytes, on which the byte sums depend.
      const ConnectionId id = create("10.0.0.1", "r" + std::to_string(1000 + i), c.valueBytes[i]);
      if (i == 0) first = id;
      if (conns.back()->has<rm::Joined>())
        ++created;
      else
        EXPECT_EQ(conns.back()->last<rm::CreateFailed>().reason, rm::Errc::RateLimited) << c.what;
    }
    EXPECT_EQ(created, c.created) << c.what;
    create("10.0.0.2", "r2000", c.valueBytes[0]);
    EXPECT_TRUE(conns.back()->has<rm::Joined>()) << c.what << ": another address has its own share";
    shared.rooms().disconnect(first);  // the room goes, and its share with it
    // The address is at its limit until the first room goes; this one has the same cost and fits
    // exactly into the share set free.
    create("10.0.0.1", "r3000", c.valueBytes[0]);
    EXPECT_TRUE(conns.back()->has<rm::Joined>()) << c.what;
  }
}

// Eight-digit private room codes would otherwise be scanned at the frame rate.
TEST_F(LobbyLimitsTest, FailedJoinsByNameArePacedPerConnectionAndPerAddress) {
  CoreSettings settings = testSettings();
  settings.realtime.failedJoinsPerMinute = 10;
  settings.realtime.failedJoinsPerMinutePerAddress = 30;
  ServerCore shared(settings, store, mailer, [this] { return clock; });
  std::vector<std::unique_ptr<RoomConn>> conns;
  auto connect = [&](const std::string& peer, const std::string& player) {
    conns.push_back(std::make_unique<RoomConn>());
    const ConnectionId id = shared.rooms().open(*conns.back(), peer);
    // These players do not come through roomClient(), so they are given their balance here.
    shared.balances().set(player, rules::kTableStakes[0]);
    shared.rooms().receive(id, rm::Connect{kApp, "1.4", player, player, token(player)});
    // The raw pointer stays good when `conns` grows, since the vector moves only the owning
    // pointers.
    return std::pair{id, conns.back().get()};
  };
  const auto [host, hostConn] = connect("10.0.0.9", "host");
  // Hidden and without listed properties, so the room can be reached only by its name.
  shared.rooms().receive(host, rm::Create{"04711234", 4, {{"pc", "500"}}, {}, true, false});
  ASSERT_TRUE(hostConn->has<rm::Joined>());

  // Counts the tries that were really looked up. One over the allowance fails with another reason
  // and is not counted.
  auto misses = [&](ConnectionId id, RoomConn* conn, int tries) {
    int missing = 0;
    for (int i = 0; i < tries; ++i) {
      conn->clear();
      // Codes from 10000000 upwards never equal the host's, which begins with 0, so each lookup is
      // a miss.
      shared.rooms().receive(id, rm::Join{std::to_string(10000000 + i)});
      missing += conn->last<rm::JoinFailed>().reason == rm::Errc::RoomMissing;
    }
    return missing;
  };
  const auto [scanner, scannerConn] = connect("10.0.0.1", "scanner");
  EXPECT_EQ(misses(scanner, scannerConn, 15), 10) << "a minute's worth, then refused unlooked";
  scannerConn->clear();
  // The right code gets the same refusal, so a client over its allowance learns nothing from the
  // answer.
  shared.rooms().receive(scanner, rm::Join{"04711234"});
  EXPECT_EQ(scannerConn->last<rm::JoinFailed>().reason, rm::Errc::RateLimited)
      << "a hit looks like a miss while over";
  // 10 a minute gives the connection one try back in 6 s, and 30 a minute gives the address three.
  clock += 6;
  EXPECT_EQ(misses(scanner, scannerConn, 2), 1) << "one more every 6 s";

  int fromAddress = 0;  // more connections of the same address share its allowance
  // The address has 30 - 10 + 3 - 1 = 22 lookups left. Each helper may use 10 of its own, so the
  // first two take 10 each, the third gets 2 and the rest none. Tries refused earlier have cost
  // the address nothing.
  for (int c = 0; c < 5; ++c) {
    const auto [id, conn] = connect("10.0.0.1", "helper" + std::to_string(c));
    fromAddress += misses(id, conn, 10);
  }
  EXPECT_EQ(fromAddress, 30 - (11 - 3)) << "the address's 30, less the scanner's 11, of which 6 s "
                                           "gave 3 back";
  const auto [elsewhere, elsewhereConn] = connect("10.0.0.2", "friend");
  shared.rooms().receive(elsewhere, rm::Join{"04711234"});
  EXPECT_TRUE(elsewhereConn->has<rm::Joined>()) << "another address is not held up";
}

TEST_F(LobbyLimitsTest, GrowingListedPropertiesCountAgainstTheCreatorsAddress) {
  CoreSettings settings = testSettings();
  settings.realtime.maxListedBytesPerAddress = 100;
  ServerCore shared(settings, store, mailer, [this] { return clock; });
  RoomConn host, guest;
  const ConnectionId h = shared.rooms().open(host, "10.0.0.1");
  shared.rooms().receive(h, rm::Connect{kApp, "1.4", "H", "H", token("H")});
  shared.rooms().receive(h, rm::Create{"room", 4, {{"g", "k"}}, {"g"}, true, true});
  // The room's name counts as well: 4 + 1 + 96 = 101 bytes against a share of 100. The room itself
  // started at 4 + 1 + 1 = 6.
  shared.rooms().receive(h, rm::SetProperties{{{"g", std::string(96, 'v')}}});
  // RateLimited and not InvalidRequest, because the value would be fine for one room and only the
  // address's share is exceeded.
  EXPECT_EQ(host.last<rm::Error>().code, rm::Errc::RateLimited);
  shared.rooms().receive(h, rm::SetProperties{{{"g", std::string(90, 'v')}}});
  EXPECT_EQ(host.last<rm::PropertiesChanged>().changes.at("g").size(), 90u)
      << "4 + 1 + 90 bytes fit";
  // Brings the listed bytes back down to 6; the 900 unlisted ones would break the share of 100 if
  // they counted.
  shared.rooms().receive(h, rm::SetProperties{{{"g", "k"}, {"unlisted", std::string(900, 'u')}}});
  EXPECT_EQ(host.last<rm::PropertiesChanged>().changes.at("g"), "k")
      << "shrinking and unlisted always pass";
}

}  // namespace
}  // namespace zx::server::testing
