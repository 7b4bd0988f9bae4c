// The lobby and presence over the real server: a room list larger than what may wait for one
// reader, rooms bounded per address, presence only for friends.
#include <gtest/gtest.h>

#include <map>

#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;
namespace ch = protocol::chat;

// Null when the login or the connection fails, so callers assert on the result before using it;
// connectRoom runs only once there is a player to connect.
std::unique_ptr<WsClient> roomPlayer(const ServerProcess& server, const std::string& customId) {
  auto p = loginPlayer(server.port(), customId);
  return p ? connectRoom(server.port(), *p) : nullptr;
}

TEST(LobbyFlow, AListLongerThanTheSlowReaderLimitReachesEveryJoiner) {
  // All the hosts come from one loopback address, so the per-address limits must lie above what
  // this test makes: 120 rooms and some 120,000 listed bytes.
  ServerProcess server;
  // 120 rooms of about 1 KB listed: twice what may wait for one reader.
  ASSERT_TRUE(server.start({"--max-queued-bytes", "65536", "--room-list-frame-bytes", "8192",
                            "--max-http-per-s-per-ip", "0", "--max-events-per-s", "0",
                            "--max-rooms-per-ip", "1000", "--max-listed-bytes-per-ip", "10000000"}))
      << server.log();
  constexpr int kRooms = 120;
  std::vector<std::unique_ptr<WsClient>> hosts;
  for (int i = 0; i < kRooms; ++i) {
    hosts.push_back(roomPlayer(server, "host-" + std::to_string(i)));
    ASSERT_TRUE(hosts.back()) << i;
    // Each value is one letter repeated 1000 times. The letter changes with i, the length does
    // not, so one number checks every room at the end.
    ASSERT_TRUE(hosts.back()->send(rm::Create{"room-" + std::to_string(i),
                                              4,
                                              {{"g", std::string(1000, char('a' + i % 26))}},
                                              {"g"},
                                              true,
                                              true}));
  }
  // Every create must be answered before a joiner enters, so that the whole list exists when it is
  // asked for. The vector keeps the hosts connected while it is read.
  for (auto& h : hosts) ASSERT_TRUE(h->waitRoom<rm::Joined>());

  for (const char* joiner : {"joiner-1", "joiner-2"}) {
    auto lobby = roomPlayer(server, joiner);
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(lobby->send(rm::JoinLobby{}));
    ASSERT_TRUE(lobby->waitRoom<rm::LobbyJoined>());
    // Keyed by name, so a room listed twice counts once and size() is the number of different
    // rooms.
    std::map<std::string, std::size_t> seen;
    bool firstReset = false;
    // The list may come in several updates of any size. The loop ends at 120 names, or by the
    // assertion when a wait brings nothing.
    while (seen.size() < kRooms) {
      auto update = lobby->waitRoom<rm::RoomListUpdate>();
      ASSERT_TRUE(update) << joiner << " got " << seen.size()
                          << " rooms, closed: " << lobby->closedInfo().closed;
      // Only an update that arrives before any room was seen sets this; later ones add to the list
      // and may leave reset false.
      if (seen.empty()) firstReset = update->reset;
      for (const auto& room : update->rooms) seen[room.name] = room.listed.at("g").size();
    }
    EXPECT_TRUE(firstReset) << joiner;
    for (const auto& [name, bytes] : seen) EXPECT_EQ(bytes, 1000u) << name;
  }
  // Asked after both joiners have read their lists, so the counter covers the two of them.
  HttpClient http(server.port());
  EXPECT_EQ(http.request("GET", "/health", "").body["limits"]["slow_readers_closed"], 0);
}

TEST(LobbyFlow, RoomsAreBoundedPerAddress) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-rooms-per-ip", "2"})) << server.log();
  std::vector<std::unique_ptr<WsClient>> hosts;
  for (int i = 0; i < 3; ++i) {
    hosts.push_back(roomPlayer(server, "bounded-" + std::to_string(i)));
    ASSERT_TRUE(hosts.back());
    ASSERT_TRUE(hosts.back()->send(rm::Create{"", 4, {{"g", "k"}}, {"g"}, true, true}));
  }
  // The limit is 2 and all three hosts share an address: the first two creates succeed, the third
  // is refused with a reason.
  EXPECT_TRUE(hosts[0]->waitRoom<rm::Joined>());
  EXPECT_TRUE(hosts[1]->waitRoom<rm::Joined>());
  auto failed = hosts[2]->waitRoom<rm::CreateFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, rm::Errc::RateLimited);
}

TEST(LobbyFlow, PresenceFollowsTheWatchedPlayersFriendsList) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  auto owner = loginPlayer(server.port(), "presence-owner");
  auto watcher = loginPlayer(server.port(), "presence-watcher");
  ASSERT_TRUE(owner && watcher);
  auto o = connectChat(server.port(), *owner);
  auto w = connectChat(server.port(), *watcher);
  ASSERT_TRUE(o && w);
  // The owner is online before the watcher asks, so the Offline below comes from the missing
  // friendship and not from the owner's real status.
  ASSERT_TRUE(o->send(ch::SetStatus{ch::Status::Online, false, ""}));
  ASSERT_TRUE(w->send(ch::AddFriends{{owner->playerId}}));
  auto first = w->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, ch::Status::Offline) << "a stranger sees nothing";

  HttpClient http(server.port());
  // Sent with the owner's ticket: this puts the watcher on the owner's list, while AddFriends
  // above was the watcher's own request.
  ASSERT_EQ(http.post("/v1/friends/add", {{"playerId", watcher->playerId}}, owner->ticket).status,
            200);
  // The owner sends no new status in between, so this update can only come from the change to the
  // list.
  auto shown = w->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, ch::Status::Online) << "listed by the owner: shown at once";

  // A fresh connection of the owner is allowed from its stored list.
  o.reset();
  ASSERT_TRUE(w->waitChat<ch::StatusUpdate>());  // offline while away
  o = connectChat(server.port(), *owner);
  ASSERT_TRUE(o);
  ASSERT_TRUE(o->send(ch::SetStatus{ch::Status::Playing, false, ""}));
  std::optional<ch::StatusUpdate> again;
  // Other statuses may arrive first and are skipped. A wait that brings nothing ends the loop with
  // `again` empty, which fails the check below.
  while ((again = w->waitChat<ch::StatusUpdate>()) && again->status != ch::Status::Playing) {
  }
  EXPECT_TRUE(again) << "watched again after reconnecting";
}

}  // namespace
}  // namespace zx::itest
