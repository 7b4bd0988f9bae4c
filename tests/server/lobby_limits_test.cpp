#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using Props = rm::Properties;

class LobbyLimitsTest : public CoreTest {
 protected:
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
  const std::string atCap(cap - 1, 'v');  // key "m" + value = the cap exactly

  RoomClient tooBig = host("A", rm::Create{"a", 4, {{"m", atCap + "v"}}, {"m"}, true, true});
  EXPECT_EQ(tooBig->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest);
  EXPECT_FALSE(tooBig->has<rm::Joined>());

  RoomClient spread = host("B", rm::Create{"b", 4, {{"m", atCap}, {"x", "1"}}, {"m", "x"}, true, true});
  EXPECT_TRUE(spread->has<rm::CreateFailed>()) << "the cap is on all listed properties together";

  RoomClient unlisted = host("C", rm::Create{"c", 4, {{"m", atCap}, {"big", std::string(4000, 'u')}}, {"m"}, true, true});
  ASSERT_TRUE(unlisted->has<rm::Joined>()) << "at the cap, and unlisted properties do not count";

  RoomClient guest = roomClient("D");
  send(guest, rm::Join{"c"});
  guest->clear();
  send(unlisted, rm::SetProperties{{{"m", atCap + "v"}}});
  EXPECT_EQ(unlisted->last<rm::Error>().code, rm::Errc::InvalidRequest);
  EXPECT_FALSE(unlisted->last<rm::Error>().closing);
  EXPECT_FALSE(guest->has<rm::PropertiesChanged>()) << "a refused change reaches nobody";
  RoomClient late = roomClient("E");
  send(late, rm::Join{"c"});
  EXPECT_EQ(late->last<rm::Joined>().room.properties.at("m"), atCap);
}

TEST_F(LobbyLimitsTest, FullListIsSplitByEncodedSize) {
  CoreSettings settings = testSettings();
  settings.realtime.roomListFrameBytes = 8 * 1024;
  ServerCore small(settings, store, mailer, [this] { return clock; });
  std::vector<std::unique_ptr<RoomConn>> hosts;
  auto connect = [&](RoomConn& c, const std::string& p) {
    const ConnectionId id = small.rooms().open(c);
    small.rooms().receive(id, rm::Connect{kApp, "1.4", p, p, token(p)});
    return id;
  };
  constexpr int kRooms = 40;
  for (int i = 0; i < kRooms; ++i) {
    hosts.push_back(std::make_unique<RoomConn>());
    const ConnectionId id = connect(*hosts.back(), "H" + std::to_string(i));
    small.rooms().receive(id, rm::Create{"", 2, {{"m", std::string(1000, 'a' + i % 26)}}, {"m"}, true, true});
    ASSERT_TRUE(hosts.back()->has<rm::Joined>());
  }
  RoomConn lobby;
  small.rooms().receive(connect(lobby, "L"), rm::JoinLobby{});
  const auto lists = lobby.all<rm::RoomListUpdate>();
  ASSERT_GT(lists.size(), 1u);
  std::size_t rooms = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(lists[i].reset, i == 0);
    rooms += lists[i].rooms.size();
  }
  EXPECT_EQ(rooms, std::size_t{kRooms});
  for (const auto& frame : lobby.frames) EXPECT_LE(frame->size(), 8u * 1024 + 4);
}

TEST_F(LobbyLimitsTest, OnlyChangesOfListedPropertiesReachTheLobby) {
  RoomClient a = host("A", rm::Create{"r", 4, {{"m", "k"}}, {"m"}, true, true});
  RoomClient lobby = lobbyMember("L");
  lobby->clear();
  for (int i = 0; i < 50; ++i) send(a, rm::SetProperties{{{"turn", std::to_string(i)}}});
  EXPECT_FALSE(lobby->has<rm::RoomListUpdate>()) << "the lobby never sees unlisted properties";
  EXPECT_EQ(a->all<rm::PropertiesChanged>().size(), 50u);
  send(a, rm::SetProperties{{{"m", "k2"}, {"turn", "x"}}});
  ASSERT_EQ(lobby->all<rm::RoomListUpdate>().size(), 1u);
  EXPECT_EQ(lobby->last<rm::RoomListUpdate>().rooms.at(0).listed, (Props{{"m", "k2"}}));
}

}  // namespace
}  // namespace zx::server::testing
