// Join-or-create: the random join and the room of one's own in one request, so that searchers
// of one table always end up together.
#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using Props = rm::Properties;

const std::string kTable = "ClassicTwoPlayer500";

// "v" is listed without being set as a property. The request is still accepted, and the lobby
// simply shows no value for it.
rm::JoinOrCreate search(const std::string& key, std::uint8_t seats = 2) {
  return rm::JoinOrCreate{
      {{"m", key}}, seats, {{"bt", "1,2;2.0"}, {"fp", "1"}, {"m", key}}, {"m", "v"}};
}

// The helpers judge by what a client was sent, not by the server's own state, so they hold for a
// client that joins once, as those here do.
class JoinOrCreateTest : public CoreTest {
 protected:
  // The room `c` is in, by name; empty when in none.
  static std::string roomOf(RoomClient& c) {
    return c->has<rm::Joined>() ? c->last<rm::Joined>().room.name : std::string();
  }
  static bool created(RoomClient& c) { return c->has<rm::Created>(); }
};

// One existing room and whether a search for kTable should end up in it.
struct FoundCase {
  const char* what;
  rm::Create existing;
  int othersInside;  // members besides its creator
  bool joinsIt;
};

TEST_F(JoinOrCreateTest, JoinsTheRoomARandomJoinWouldElseCreatesOne) {
  // The lambda fixes two seats and an empty name, so the server names the room, and the cases
  // differ only in key, flags and listed names.
  auto room = [](const std::string& key, bool open, bool visible, std::vector<std::string> listed) {
    return rm::Create{"", 2, {{"m", key}}, std::move(listed), open, visible};
  };
  const std::vector<FoundCase> cases = {
      {"an open room of the key", room(kTable, true, true, {"m", "v"}), 0, true},
      {"another stake", room("ClassicTwoPlayer2000", true, true, {"m"}), 0, false},
      {"a closed room", room(kTable, false, true, {"m"}), 0, false},
      {"a hidden room", room(kTable, true, false, {"m"}), 0, false},
      {"a full room", room(kTable, true, true, {"m"}), 1, false},
      {"the key set but not listed", room(kTable, true, true, {}), 0, false},
  };
  // Player names are reused from case to case, which works because everyone is disconnected at the
  // end of each round.
  for (const auto& c : cases) {
    RoomClient creator = roomClient("creator");
    send(creator, c.existing);
    const std::string existing = roomOf(creator);
    ASSERT_FALSE(existing.empty()) << c.what;
    std::vector<RoomClient> others;
    // In the full-room case the creator and one other take both seats, leaving none for the
    // seeker.
    for (int i = 0; i < c.othersInside; ++i) {
      others.push_back(roomClient("other" + std::to_string(i)));
      send(others.back(), rm::Join{existing});
    }
    RoomClient seeker = roomClient("seeker");
    send(seeker, search(kTable));
    const std::string found = roomOf(seeker);
    ASSERT_FALSE(found.empty()) << c.what << ": the seeker is in a room either way";
    // The seeker always lands in some room, so comparing names tells joining from creating. The
    // Created message, checked next, must agree with it.
    EXPECT_EQ(found == existing, c.joinsIt) << c.what;
    EXPECT_EQ(created(seeker), !c.joinsIt) << c.what;
    if (c.joinsIt) {
      EXPECT_EQ(creator->last<rm::MemberEntered>().member.name, "seeker") << c.what;
    } else {
      const auto& state = seeker->last<rm::Joined>().room;
      EXPECT_EQ(state.name, seeker->last<rm::Created>().name) << c.what;
      EXPECT_EQ(state.hostActor, state.ownActor) << c.what << ": the creator is host";
    }
    // Everyone leaves so that the room disappears; an open room of this key left behind would be
    // found by the next case's seeker.
    core.rooms().disconnect(creator.id);
    core.rooms().disconnect(seeker.id);
    for (auto& o : others) core.rooms().disconnect(o.id);
    EXPECT_EQ(core.rooms().stats().rooms, 0u) << c.what;
  }
}

// However close together, searchers fill one room after another, each to its last seat.
TEST_F(JoinOrCreateTest, SearchersOfOneTableFillItsRoomsInTurn) {
  for (const std::uint8_t seats : {2, 4}) {
    const std::string key = seats == 2 ? kTable : "ClassicFourPlayer500";
    std::vector<RoomClient> searchers;
    // Enough for two full rooms and one player over: with 2 seats, players 0 and 1 share a room, 2
    // and 3 the next, and player 4 waits alone. With 4 seats there are nine players.
    for (int i = 0; i < 2 * seats + 1; ++i) {
      searchers.push_back(roomClient("P" + std::to_string(seats) + "-" + std::to_string(i)));
      send(searchers.back(), search(key, seats));
    }
    std::map<std::string, int> members;
    int creators = 0;
    for (auto& s : searchers) {
      // Every searcher must be in a room: one without would be counted under the empty name and
      // add a key to the map.
      ++members[roomOf(s)];
      creators += created(s);
    }
    ASSERT_EQ(members.size(), 3u) << int(seats) << " seats: two full rooms and one begun";
    EXPECT_EQ(creators, 3);
    EXPECT_EQ(members[roomOf(searchers[0])], seats);
    // Index `seats` is the first player who no longer fitted into the first room.
    EXPECT_EQ(members[roomOf(searchers[seats])], seats);
    EXPECT_EQ(members[roomOf(searchers.back())], 1);
    for (auto& s : searchers) core.rooms().disconnect(s.id);
  }
}

// What a created table room carries: the request's properties and listed names, and the
// server's dice (the hash of the seed, and its bot script in place of the client's).
TEST_F(JoinOrCreateTest, TheCreatedRoomIsATableRoomWithTheServersDice) {
  RoomClient lobby = roomClient("watcher");
  // In the lobby before the room exists, so the room reaches the watcher as an update.
  send(lobby, rm::JoinLobby{});
  RoomClient first = roomClient("first");
  send(first, search(kTable));
  const rm::RoomState state = first->last<rm::Joined>().room;
  EXPECT_EQ(state.properties.at("m"), kTable);
  EXPECT_EQ(state.properties.at("fp"), "1");
  EXPECT_EQ(state.lobbyProperties, (std::vector<std::string>{"m", "v"}));
  EXPECT_EQ(state.maxMembers, 2);
  EXPECT_TRUE(state.isOpen && state.isVisible);
  ASSERT_TRUE(state.properties.count("sh"));
  // 64 characters is the length of 32 bytes written in hex.
  EXPECT_EQ(state.properties.at("sh").size(), 64u);
  EXPECT_NE(state.properties.at("bt"), "1,2;2.0") << "the bots' script is the server's";
  const auto listed = lobby->last<rm::RoomListUpdate>();
  ASSERT_EQ(listed.rooms.size(), 1u);
  // Only listed properties that have a value get here: "bt", "fp" and "sh" are not listed, and "v"
  // is not set.
  EXPECT_EQ(listed.rooms[0].listed, (Props{{"m", kTable}}));
  // The joiner sees the same room, dice included.
  RoomClient second = roomClient("second");
  send(second, search(kTable));
  EXPECT_FALSE(created(second));
  // Equality covers "bt" and "sh" too, so both players hold the same script and the same hash.
  EXPECT_EQ(second->last<rm::Joined>().room.properties, state.properties);
}

struct RefusedCase {
  const char* what;
  rm::JoinOrCreate request;
  rm::Errc reason;
};

TEST_F(JoinOrCreateTest, ARequestWhoseRoomCouldNotBeFoundIsRefused) {
  // Starts from a request that would succeed and changes one thing, so a refusal can only come
  // from that change.
  auto with = [](auto change) {
    rm::JoinOrCreate r = search(kTable);
    change(r);
    return r;
  };
  // An expected property must also be set to the same value and be listed. Otherwise the room made
  // for the request would not match the next identical search, and searchers would each sit alone.
  std::vector<RefusedCase> cases = {
      {"no expected property", with([](auto& r) { r.expected.clear(); }), rm::Errc::InvalidRequest},
      {"expected but not among the properties", with([](auto& r) { r.expected["pc"] = "500"; }),
       rm::Errc::InvalidRequest},
      {"expected with another value", with([](auto& r) { r.properties["m"] = "x"; }),
       rm::Errc::InvalidRequest},
      {"expected but not listed", with([](auto& r) { r.lobbyProperties = {"v"}; }),
       rm::Errc::InvalidRequest},
      {"over the member cap", with([](auto& r) { r.maxMembers = 200; }), rm::Errc::InvalidRequest},
      {"a listed name that is not clean", with([](auto& r) { r.lobbyProperties.push_back("a\n"); }),
       rm::Errc::InvalidRequest},
  };
  // Tables the game does not offer: a forged stake, and a two-player key with four seats.
  for (auto [key, seats] :
       {std::pair{"ClassicTwoPlayer999999999", 2}, std::pair{kTable.c_str(), 4}})
    cases.push_back({key, search(key, static_cast<std::uint8_t>(seats)), rm::Errc::InvalidRequest});
  RoomClient open = roomClient("open");
  // This room has a free seat and matches kTable, so a faulty request that slipped through could
  // join it.
  send(open, search(kTable));  // a room the refused requests must not join either
  for (const auto& c : cases) {
    RoomClient seeker = roomClient("seeker");
    send(seeker, c.request);
    ASSERT_TRUE(seeker->has<rm::CreateFailed>()) << c.what;
    EXPECT_EQ(seeker->last<rm::CreateFailed>().reason, c.reason) << c.what;
    EXPECT_FALSE(seeker->has<rm::Joined>()) << c.what;
    // Still one room: a refused request neither creates one nor disturbs the open one.
    EXPECT_EQ(core.rooms().stats().rooms, 1u) << c.what;
    core.rooms().disconnect(seeker.id);
  }
  // This request is valid, and the caller's own room would match it, but someone already in a room
  // may not search.
  send(open, search(kTable));
  EXPECT_EQ(open->last<rm::CreateFailed>().reason, rm::Errc::AlreadyInRoom);
}

}  // namespace
}  // namespace zx::server::testing
