// The chat hub and the room service as one node of several: users of other nodes as their node
// tells of them, and rooms that live elsewhere.
#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

using ch::Status;

// What the hub tells the other nodes.
struct RecordingPeers : ChatPeers {
  // Kept in the order reported, so back() is the hub's latest word.
  std::vector<PeerPresence> shared;
  struct Sent {
    std::string node, from, target, text;
  };
  std::vector<Sent> sent;
  void presenceChanged(const PeerPresence& p) override { shared.push_back(p); }
  void sendPrivate(const std::string& node, const std::string& from, const std::string& target,
                   const std::string& text) override {
    sent.push_back({node, from, target, text});
  }
};

// `friends` is the remote user's own list: the tests below show that it decides who here sees the
// status and whose private messages are passed on to that user.
PeerPresence onlineThere(const std::string& user, std::vector<std::string> friends,
                         Status status = Status::Online) {
  return PeerPresence{user, true, status, false, {}, std::move(friends)};
}
PeerPresence goneThere(const std::string& user) {
  return PeerPresence{user, false, Status::Offline, false, {}, {}};
}

class ChatPeersTest : public CoreTest {
 protected:
  RecordingPeers peers;
  // Runs before a test connects its first client, so no local change goes unrecorded.
  void SetUp() override { core.chat().joinPeers(&peers); }
  // `user`'s friends list as the backend would hand it over.
  void befriendLocally(const std::string& user, std::vector<std::string> friends) {
    core.chat().setFriends(user, std::move(friends));
  }
  // The status `c` last heard of `user`.
  static Status seen(ChatClient& c, const std::string& user) {
    // Offline is also the answer when no update about `user` ever came, so expecting Offline does
    // not prove that one was sent.
    Status s = Status::Offline;
    for (const auto& u : c->all<ch::StatusUpdate>())
      if (u.userId == user) s = u.status;
    return s;
  }
};

TEST_F(ChatPeersTest, AFriendOnAnotherNodeIsSeenAsThatNodeSaysUntilItGoes) {
  ChatClient a = chatClient("A");
  // A watches B before any node has spoken of B, so B counts as offline until the first word
  // arrives.
  send(a, ch::AddFriends{{"B"}});
  EXPECT_EQ(seen(a, "B"), Status::Offline);
  core.chat().peerPresence("n2", onlineThere("B", {"A"}));
  EXPECT_EQ(seen(a, "B"), Status::Online);
  core.chat().peerPresence("n2", onlineThere("B", {"A"}, Status::Playing));
  EXPECT_EQ(seen(a, "B"), Status::Playing);
  // B moved to node 3; node 2's late word that B left does not hide it.
  core.chat().peerPresence("n3", onlineThere("B", {"A"}));
  // Presence belongs to the node that last claimed the user. Were this obeyed, a user who changes
  // nodes would vanish whenever the old node's goodbye came last.
  core.chat().peerPresence("n2", goneThere("B"));
  EXPECT_EQ(seen(a, "B"), Status::Online);
  // Losing a node takes its users offline without a goodbye for each of them.
  core.chat().peerNodeGone("n3");
  EXPECT_EQ(seen(a, "B"), Status::Offline);

  ChatClient late = chatClient("C");
  // The new list replaces the old one, {"A"}, so this one call both admits C and shuts A out.
  core.chat().peerPresence("n2", onlineThere("B", {"C"}));
  send(late, ch::AddFriends{{"B"}});
  EXPECT_EQ(seen(late, "B"), Status::Online) << "the current status when added";
  EXPECT_EQ(seen(a, "B"), Status::Offline) << "A is no longer on B's list";
}

TEST_F(ChatPeersTest, PrivateMessagesCrossNodesOnlyFromPlayersOnTheTargetsList) {
  ChatClient a = chatClient("A");
  core.chat().peerPresence("n2", onlineThere("B", {"A"}));
  core.chat().peerPresence("n2", onlineThere("S", {}));
  send(a, ch::SendPrivate{"B", "INVITE_TO_PLAY_PRIVATE;A;500;12345678"});
  // B lists A, so the message is handed over once, addressed to the node that spoke for B.
  ASSERT_EQ(peers.sent.size(), 1u);
  EXPECT_EQ(peers.sent[0].node, "n2");
  EXPECT_EQ(peers.sent[0].target, "B");
  send(a, ch::SendPrivate{"S", "hello"});
  EXPECT_EQ(peers.sent.size(), 1u) << "S does not list A";
  // The sender gets its echo even for the message that went nowhere, so the echo says nothing
  // about delivery.
  EXPECT_EQ(a->all<ch::PrivateMessage>().size(), 2u) << "both echoed";

  // From another node: delivered when A lists the sender, else withheld.
  befriendLocally("A", {"B"});
  core.chat().peerPrivate("B", "A", "hi");
  core.chat().peerPrivate("S", "A", "spam");
  // These two bytes are not valid UTF-8. B is on A's list, so the text alone is what keeps this
  // message from A.
  core.chat().peerPrivate("B", "A", std::string("\xff\xfe", 2));
  const auto got = a->all<ch::PrivateMessage>();
  // Two echoes from the sends above plus B's "hi"; the other two messages add nothing.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back().sender, "B");
  EXPECT_EQ(got.back().text, "hi");
  EXPECT_EQ(core.chat().stats().privateMessagesWithheld, 2u);
}

TEST_F(ChatPeersTest, LocalPresenceAndFriendsListsGoToTheOtherNodes) {
  ChatClient a = chatClient("A");
  befriendLocally("A", {"B", "C"});
  send(a, ch::SetStatus{Status::Online, true, "free"});
  ASSERT_FALSE(peers.shared.empty());
  // A reference into the vector, good only until the next report is appended, which may move the
  // elements. That is why the checks after the next send call back() again.
  const PeerPresence& p = peers.shared.back();
  EXPECT_TRUE(p.online);
  EXPECT_EQ(p.status, Status::Online);
  EXPECT_EQ(p.message, "free");
  EXPECT_EQ(p.friends, (std::vector<std::string>{"B", "C"}));
  send(a, ch::SetStatus{Status::Invisible, false, ""});
  EXPECT_EQ(peers.shared.back().status, Status::Offline) << "invisible looks offline everywhere";
  // Although others are told Offline, the invisible user keeps an entry here; it goes only with
  // the disconnect below.
  ASSERT_EQ(core.chat().localPresence().size(), 1u);
  core.chat().disconnect(a.id);
  EXPECT_FALSE(peers.shared.back().online);
  EXPECT_TRUE(core.chat().localPresence().empty());
}

TEST_F(ChatPeersTest, AUserConnectedHereWinsOverAnotherNodesWord) {
  ChatClient watcher = chatClient("W");
  ChatClient b = chatClient("B");
  befriendLocally("B", {"W"});
  send(b, ch::SetStatus{Status::Playing, false, ""});
  send(watcher, ch::AddFriends{{"B"}});
  // The claim differs from B's own state in both status and friends list, yet the last thing W
  // hears must remain Playing.
  core.chat().peerPresence("n2", onlineThere("B", {}, Status::Away));
  EXPECT_EQ(seen(watcher, "B"), Status::Playing);
}

// Placement: tables and named rooms that live elsewhere, or nowhere known.
class PlacementTest : public CoreTest {
 protected:
  std::map<std::string, RoomHome> homes;  // by key; missing: here
  std::vector<std::string> asked;
  void SetUp() override {
    // The map is read again at each request, so a test can change where a key lives while the
    // service is running.
    core.rooms().placeRooms([this](const std::string& key) {
      asked.push_back(key);
      auto it = homes.find(key);
      return it == homes.end() ? RoomHome{} : it->second;
    });
  }
};

const RoomHome kThere{RoomHome::Where::Elsewhere, "ws://127.0.0.3:7350"};
const RoomHome kUnknown{RoomHome::Where::Unknown, {}};

// The key appears three times: as the value to match, as a property of the room to create, and as
// a listed name. A request that leaves out the last two is refused as invalid before placement is
// looked at.
rm::JoinOrCreate tableSearch(const std::string& key) {
  return rm::JoinOrCreate{{{"m", key}}, 2, {{"m", key}}, {"m"}};
}

TEST_F(PlacementTest, RequestsForKeysOfAnotherNodeAreRedirectedAndNothingChangesHere) {
  // Keys are built by the service: "table:" with the value of "m" for both kinds of search, and
  // "room:" with the room's name for creating or joining by code.
  homes["table:ClassicTwoPlayer500"] = kThere;
  homes["room:12345678"] = kThere;
  struct Case {
    const char* what;
    rm::ClientMessage request;
  };
  rm::Create named{"12345678", 2, {{"pc", "500"}}, {"pc"}, true, false};
  const std::vector<Case> cases = {
      {"join-or-create", tableSearch("ClassicTwoPlayer500")},
      {"random join", rm::JoinRandom{{{"m", "ClassicTwoPlayer500"}}}},
      {"create by code", named},
      {"join by code", rm::Join{"12345678"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client for each case, so a redirect left over from an earlier case cannot satisfy the
    // check.
    RoomClient p = roomClient("P" + std::to_string(++n));
    send(p, c.request);
    ASSERT_TRUE(p->has<rm::Redirect>());
    EXPECT_EQ(p->last<rm::Redirect>().url, kThere.url);
    EXPECT_FALSE(p->has<rm::Joined>());
  }
  EXPECT_EQ(core.rooms().stats().rooms, 0u);
  // Each of the four requests counts as one redirect, and none has left a room behind.
  EXPECT_EQ(core.rooms().stats().redirects, cases.size());
}

TEST_F(PlacementTest, KeysOfThisNodeAndRoomsWithoutANameStayHere) {
  homes["table:ClassicTwoPlayer2000"] = kThere;
  RoomClient a = roomClient("A");
  send(a, tableSearch("ClassicTwoPlayer500"));
  EXPECT_TRUE(a->has<rm::Joined>());
  RoomClient b = roomClient("B");
  // The value of "m" is homed elsewhere on purpose: a plain create is placed by its name alone,
  // and this one has none.
  send(b, rm::Create{"", 2, {{"m", "ClassicTwoPlayer2000"}}, {"m"}, false, false});
  EXPECT_TRUE(b->has<rm::Joined>()) << "a table against the computer has no name to place";
  EXPECT_FALSE(b->has<rm::Redirect>());
}

TEST_F(PlacementTest, AnInvalidSearchIsRefusedBeforeItsKeyIsPlaced) {
  homes["table:ClassicTwoPlayer500"] = kThere;
  RoomClient a = roomClient("A");
  // Neither the properties nor the listed names carry "m". The key is homed elsewhere, so placing
  // it first would show up as a redirect.
  send(a, rm::JoinOrCreate{{{"m", "ClassicTwoPlayer500"}}, 2, {}, {}});
  EXPECT_EQ(a->last<rm::CreateFailed>().reason, rm::Errc::InvalidRequest);
  EXPECT_FALSE(a->has<rm::Redirect>());
}

TEST_F(PlacementTest, WhileNoOwnerIsKnownRequestsAreRefusedAndRunningRoomsPlayOn) {
  RoomClient a = roomClient("A");
  RoomClient b = roomClient("B");
  send(a, tableSearch("ClassicTwoPlayer500"));
  send(b, tableSearch("ClassicTwoPlayer500"));
  ASSERT_TRUE(b->has<rm::Joined>());
  // Changed after A and B have met, so the room they share was placed while its key was still at
  // home.
  homes["table:QuickTwoPlayer500"] = kUnknown;
  homes["room:87654321"] = kUnknown;
  RoomClient c = roomClient("C");
  // With no known owner the service must not fall back to a room here, or two nodes could end up
  // holding the same key. Each kind of request gets its own failure message, all with the same
  // reason.
  send(c, tableSearch("QuickTwoPlayer500"));
  EXPECT_EQ(c->last<rm::CreateFailed>().reason, rm::Errc::Unavailable);
  send(c, rm::JoinRandom{{{"m", "QuickTwoPlayer500"}}});
  EXPECT_EQ(c->last<rm::JoinRandomFailed>().reason, rm::Errc::Unavailable);
  send(c, rm::Join{"87654321"});
  EXPECT_EQ(c->last<rm::JoinFailed>().reason, rm::Errc::Unavailable);
  send(a, rm::RaiseEvent{177, std::string("hello")});
  EXPECT_TRUE(b->has<rm::Event>()) << "the room already here plays on";
}

}  // namespace
}  // namespace zx::server::testing
