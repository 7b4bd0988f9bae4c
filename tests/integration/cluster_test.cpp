// Several zandorix-server nodes joined over NATS, on one PostgreSQL: players on different
// nodes are one service.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/local_cluster.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;
namespace ch = protocol::chat;

// A macro and not a function, because skipping and fatal assertions return from the function they
// stand in, which must be the test itself. An empty string from the start means success, otherwise
// it holds the reason. The ## before the arguments drops the comma when no server flags are given.
#define START_CLUSTER_OR_SKIP(cluster, n, ...)                                           \
  do {                                                                                   \
    if (!LocalCluster::installed()) GTEST_SKIP() << "nats-server or PostgreSQL missing"; \
    const std::string why = (cluster).start(n, ##__VA_ARGS__);                           \
    ASSERT_EQ(why, "") << (cluster).logs();                                              \
  } while (false)

// Takes the digits after the last colon and stops at the first other character, so host:9001 and
// host:9001/v1/room both give 9001. Text without a number there makes the conversion throw.
std::uint16_t portOf(const std::string& url) {
  return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// Sends `request` on node `port` and follows redirects as a client does: the connection where
// the request was answered, the answer, and the nodes it went through.
struct Answered {
  // Null when the connection to the last node failed.
  std::unique_ptr<WsClient> ws;
  // Empty when no answer came in time. If it still holds a Redirect, the search never reached the
  // node it was sent to.
  std::optional<rm::ServerMessage> answer;
  // Starts with the node first asked; when a final answer came, the last entry is the node that
  // gave it.
  std::vector<std::uint16_t> path;
};
Answered askFollowing(std::uint16_t port, const Player& player, const rm::ClientMessage& request) {
  Answered out;
  // At most four nodes are asked, so two nodes that redirect to each other can't keep the test
  // going for ever.
  for (int hop = 0; hop < 4; ++hop) {
    out.path.push_back(port);
    // Replacing the pointer closes the connection to the node that redirected, so one connection
    // is left at the end.
    out.ws = connectRoom(port, player);
    if (!out.ws || !out.ws->send(request)) return out;
    for (;;) {
      out.answer = out.ws->nextRoom();
      if (!out.answer) return out;
      if (std::holds_alternative<rm::Created>(*out.answer)) continue;  // Joined follows
      break;
    }
    auto* redirect = std::get_if<rm::Redirect>(&*out.answer);
    if (!redirect) return out;
    port = portOf(redirect->url);
  }
  return out;
}

// Records the friendship in one direction only, so a mutual one takes a call for each player.
bool addFriend(std::uint16_t port, const Player& p, const std::string& friendId) {
  HttpClient http(port);
  return http.post("/v1/friends/add", {{"playerId", friendId}}, p.ticket).status == 200;
}

// Waits for a StatusUpdate about `userId` with `status`.
bool sees(WsClient& chat, const std::string& userId, ch::Status status) {
  // One deadline covers the whole wait, in slices of a second. Updates about others or with
  // another status are read and dropped, so an Offline that arrives before the expected Online
  // does no harm.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    auto u = chat.waitChat<ch::StatusUpdate>(std::chrono::seconds(1));
    if (u && u->userId == userId && u->status == status) return true;
  }
  return false;
}

TEST(Cluster, FriendsOnDifferentNodesSeeEachOtherAndMeetInAPrivateRoomByInvitation) {
  LocalCluster cluster;
  START_CLUSTER_OR_SKIP(cluster, 3);
  // Each node must know of all three before the players act, or a request could be handled by a
  // node that doesn't yet know where to send it.
  ASSERT_TRUE(cluster.seeEachOther({0, 1, 2}, 3)) << cluster.logs();
  auto a = loginPlayer(cluster.port(0), "cluster-friend-a");
  auto b = loginPlayer(cluster.port(1), "cluster-friend-b");
  ASSERT_TRUE(a && b);
  // Neither player is logged in on this node; the friendship reaches theirs through what the nodes
  // share.
  ASSERT_TRUE(addFriend(cluster.port(2), *a, b->playerId));  // any node's backend
  ASSERT_TRUE(addFriend(cluster.port(0), *b, a->playerId));

  auto chatA = connectChat(cluster.port(0), *a);
  auto chatB = connectChat(cluster.port(1), *b);
  ASSERT_TRUE(chatA && chatB);
  ASSERT_TRUE(chatA->send(ch::SetStatus{ch::Status::Online, false, {}}));
  ASSERT_TRUE(chatB->send(ch::SetStatus{ch::Status::Online, false, {}}));
  ASSERT_TRUE(chatA->send(ch::AddFriends{{b->playerId}}));
  ASSERT_TRUE(chatB->send(ch::AddFriends{{a->playerId}}));
  EXPECT_TRUE(sees(*chatA, b->playerId, ch::Status::Online)) << cluster.logs();
  EXPECT_TRUE(sees(*chatB, a->playerId, ch::Status::Online)) << cluster.logs();

  // A makes a private room wherever its code lives and invites B, who joins it from node 2.
  const std::string code = "31415926";
  // The code serves as the room's name, and the room isn't visible, so the friend must be told the
  // code to get in.
  rm::Create create;
  create.name = code;
  create.maxMembers = 2;
  create.properties = {{"pc", "500"}};
  create.lobbyProperties = {"pc"};
  create.isVisible = false;
  Answered made = askFollowing(cluster.port(0), *a, create);
  ASSERT_TRUE(made.answer && std::holds_alternative<rm::Joined>(*made.answer)) << cluster.logs();
  // Four parts separated by semicolons: the keyword, the inviter's id, the stake and the room's
  // code.
  const std::string invitation = "INVITE_TO_PLAY_PRIVATE;" + a->playerId + ";500;" + code;
  ASSERT_TRUE(chatA->send(ch::SendPrivate{b->playerId, invitation}));
  bool invited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Takes one private message at a time until the exact invitation from the right sender has
  // arrived or the deadline has passed.
  while (!invited && std::chrono::steady_clock::now() < deadline)
    if (auto m = chatB->waitChat<ch::PrivateMessage>(std::chrono::seconds(1)))
      invited = m->sender == a->playerId && m->text == invitation;
  ASSERT_TRUE(invited) << cluster.logs();
  Answered joined = askFollowing(cluster.port(1), *b, rm::Join{code});
  ASSERT_TRUE(joined.answer && std::holds_alternative<rm::Joined>(*joined.answer))
      << cluster.logs();
  EXPECT_EQ(std::get<rm::Joined>(*joined.answer).room.members.size(), 2u);
  // The two started on different nodes, so equal ends of their paths show that the code alone
  // decides where the room lives.
  EXPECT_EQ(joined.path.back(), made.path.back()) << "both in the room on the code's node";

  // B leaves the service: A sees it offline.
  chatB.reset();
  EXPECT_TRUE(sees(*chatA, b->playerId, ch::Status::Offline)) << cluster.logs();
}

TEST(Cluster, AStrangerOnAnotherNodeNeitherSeesNorReachesAPlayer) {
  LocalCluster cluster;
  START_CLUSTER_OR_SKIP(cluster, 2);
  ASSERT_TRUE(cluster.seeEachOther({0, 1}, 2)) << cluster.logs();
  auto a = loginPlayer(cluster.port(0), "cluster-private-a");
  auto stranger = loginPlayer(cluster.port(1), "cluster-stranger");
  ASSERT_TRUE(a && stranger);
  auto chatA = connectChat(cluster.port(0), *a);
  auto chatS = connectChat(cluster.port(1), *stranger);
  ASSERT_TRUE(chatA && chatS);
  ASSERT_TRUE(chatA->send(ch::SetStatus{ch::Status::Online, false, {}}));
  // Unlike the friends' test, no friendship is recorded through the backend first. Asking chat to
  // follow the player isn't enough to see the status, so the answer is Offline although the player
  // is online.
  ASSERT_TRUE(chatS->send(ch::AddFriends{{a->playerId}}));
  auto first = chatS->waitChat<ch::StatusUpdate>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, ch::Status::Offline);
  ASSERT_TRUE(chatS->send(ch::SendPrivate{a->playerId, "hello"}));
  // Waiting for the echo shows that the message was handled before the test starts to look for its
  // absence. The sender gets it even though nothing is delivered.
  ASSERT_TRUE(chatS->waitChat<ch::PrivateMessage>());  // the echo
  // An absence can only be shown by waiting, and this always costs the full two seconds when the
  // test passes.
  EXPECT_FALSE(chatA->waitChat<ch::PrivateMessage>(std::chrono::seconds(2)));
}

// Every table key answered on `port`: where each search ended.
std::set<std::uint16_t> tableHomes(std::uint16_t port, const Player& p) {
  // A set, because many keys share a node and only the distinct ones matter. Three modes with four
  // stakes make twelve keys, such as ClassicTwoPlayer500.
  std::set<std::uint16_t> homes;
  for (const char* mode : {"Classic", "Quick", "Master"})
    for (int stake : {500, 2000, 10000, 50000}) {
      const std::string key = std::string(mode) + "TwoPlayer" + std::to_string(stake);
      rm::JoinOrCreate search{{{"m", key}}, 2, {{"m", key}}, {"m"}};
      Answered a = askFollowing(port, p, search);
      // An answer that is still a Redirect means the table wasn't reached, so its node isn't
      // counted. The connection closes at the end of each round, before the next search.
      if (a.answer && !std::holds_alternative<rm::Redirect>(*a.answer)) homes.insert(a.path.back());
    }
  return homes;
}

TEST(Cluster, ANodeKilledLosesNoAcknowledgedWriteAndItsTablesGoToTheOthers) {
  LocalCluster cluster;
  START_CLUSTER_OR_SKIP(cluster, 3);
  ASSERT_TRUE(cluster.seeEachOther({0, 1, 2}, 3)) << cluster.logs();
  auto p = loginPlayer(cluster.port(2), "cluster-survivor");
  ASSERT_TRUE(p);
  {
    HttpClient http(cluster.port(2));
    ASSERT_EQ(http.post("/v1/user-data/update", {{"data", {{"Avatar", "7"}}}}, p->ticket).status,
              200);
    ASSERT_EQ(http.post("/v1/coins/wheel-spin", {{"mode", "free"}}, p->ticket).status, 200);
  }
  HttpClient before(cluster.port(2));
  // Read after both writes. The spin's winnings aren't fixed by the test, so the coins are later
  // compared with this reading and not with a constant.
  const auto kept = before.post("/v1/user-data/get", nlohmann::json::object(), p->ticket);
  ASSERT_EQ(kept.status, 200);
  // Tables spread over all three nodes while they live.
  EXPECT_EQ(tableHomes(cluster.port(0), *p).size(), 3u) << cluster.logs();

  // SIGKILL can't be caught, so the node has no chance to save anything or take its leave: what
  // survives had been stored before the writes were answered.
  cluster.node(2).kill(SIGKILL);
  // The survivors must have dropped the dead node from their count first, or searches could still
  // be sent to it.
  ASSERT_TRUE(cluster.seeEachOther({0, 1}, 2)) << cluster.logs();

  // The same device logs in on another node: the same account, its data and coins.
  auto again = loginPlayer(cluster.port(0), "cluster-survivor");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->playerId, p->playerId);
  HttpClient after(cluster.port(0));
  const auto now = after.post("/v1/user-data/get", nlohmann::json::object(), again->ticket);
  ASSERT_EQ(now.status, 200);
  EXPECT_EQ(now.body["data"]["Avatar"]["value"], "7");
  EXPECT_EQ(now.body["data"]["Coins"]["value"], kept.body["data"]["Coins"]["value"]);
  // New searches land on the two that are left.
  const auto homes = tableHomes(cluster.port(1), *again);
  // Equality asks for two things: no table is still placed on the dead node, and both survivors
  // hold some.
  EXPECT_EQ(homes, (std::set<std::uint16_t>{cluster.port(0), cluster.port(1)})) << cluster.logs();
}

TEST(Cluster, ANodeCutOffFromNatsRefusesNewSearchesAndKeepsItsRoom) {
  LocalCluster cluster;
  START_CLUSTER_OR_SKIP(cluster, 2);
  ASSERT_TRUE(cluster.seeEachOther({0, 1}, 2)) << cluster.logs();
  auto a = loginPlayer(cluster.port(0), "cluster-cut-a");
  auto b = loginPlayer(cluster.port(0), "cluster-cut-b");
  ASSERT_TRUE(a && b);
  // Two players in one room on node 1 (a room with a name that lives there).
  std::string name;
  // Tries the codes 20000000, 20000001 and so on until one belongs to the node that was asked. The
  // rest of the test runs inside the loop, where the room's connections are alive, and setting the
  // name ends the loop afterwards.
  for (int i = 0; name.empty() && i < 50; ++i) {
    const std::string code = std::to_string(20000000 + i);
    rm::Create create{code, 2, {{"pc", "500"}}, {"pc"}, true, false};
    Answered made = askFollowing(cluster.port(0), *a, create);
    // A path of length one means that the first node answered without a redirect, so the room
    // lives there.
    if (made.path.size() == 1 && made.answer && std::holds_alternative<rm::Joined>(*made.answer)) {
      name = code;
      // Takes over the creator's connection, which keeps the player in the room through the
      // outage.
      auto inside = std::move(made.ws);
      auto other = connectRoom(cluster.port(0), *b);
      ASSERT_TRUE(other && other->send(rm::Join{name}));
      ASSERT_TRUE(other->waitRoom<rm::Joined>());
      // Both players must be settled in the room before the bus goes, so that nothing about the
      // join is still under way.
      ASSERT_TRUE(inside->waitRoom<rm::MemberEntered>());

      cluster.nats().kill();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // Killing the bus isn't noticed at once. A search sent before the node knows of the loss
      // could get a different answer from the one tested here.
      while (cluster.busUp(0) != false && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(cluster.busUp(0), false) << cluster.logs();

      auto c = loginPlayer(cluster.port(0), "cluster-cut-c");
      ASSERT_TRUE(c) << "the backend still answers";
      auto ws = connectRoom(cluster.port(0), *c);
      ASSERT_TRUE(ws &&
                  ws->send(rm::JoinOrCreate{
                      {{"m", "ClassicTwoPlayer500"}}, 2, {{"m", "ClassicTwoPlayer500"}}, {"m"}}));
      auto refused = ws->waitRoom<rm::CreateFailed>();
      ASSERT_TRUE(refused);
      // A node alone can't tell where a table belongs, so it refuses and opens none: two nodes
      // doing so could each hold the same table.
      EXPECT_EQ(refused->reason, rm::Errc::Unavailable);
      EXPECT_NE(cluster.node(0).log().find("event=room_unplaced"), std::string::npos);
      // The room already there plays on.
      ASSERT_TRUE(other->send(rm::RaiseEvent{177, std::string("still here")}));
      auto heard = inside->waitRoom<rm::Event>();
      ASSERT_TRUE(heard);
      EXPECT_EQ(heard->code, 177);
    } else {
      // That code lives on node 2: leave its room and try the next.
      if (made.ws) made.ws->send(rm::Leave{});
    }
  }
  // Without this the test would pass having checked nothing if every code had belonged to the
  // other node.
  EXPECT_FALSE(name.empty()) << "no code of node 1 among 50";
}

#ifdef ZX_CLIENT_BINARY
// Headless clients on different nodes pick the same table: the server sends them to the
// table's node, they play it through and agree on the result.
TEST(Cluster, HeadlessClientsOnDifferentNodesMeetAtOneTableAndAgree) {
  LocalCluster cluster;
  // The clients play sped up, so the limit on events per second is lifted to keep it from cutting
  // the match short.
  START_CLUSTER_OR_SKIP(cluster, 3, {"--max-events-per-s", "0"});
  ASSERT_TRUE(cluster.seeEachOther({0, 1, 2}, 3)) << cluster.logs();
  std::vector<FILE*> clients;
  for (std::size_t i = 0; i < 2; ++i) {
    // Each client has its own data directory and log, so the two guests don't share saved state.
    const std::string dir = cluster.node(i).dir() + "/client" + std::to_string(i);
    const std::string command = std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
                                " --headless --server " + cluster.url(i) + " --data " + dir +
                                " --login guest --table Classic:TwoPlayer:500 --speed 40" +
                                " --after 12000 2>>" + dir + ".log";
    // Both are started before either is read, because each needs the other at the table to finish
    // its match.
    clients.push_back(::popen(command.c_str(), "r"));
  }
  std::vector<nlohmann::json> reports;
  for (FILE* out : clients) {
    ASSERT_TRUE(out);
    std::string text;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    // The output is read to its end first, and the close then waits for the client; 0 means that
    // it exited normally.
    EXPECT_EQ(::pclose(out), 0);
    // Parsing without exceptions turns bad output into a value that isn't an object, so the next
    // assertion can print the text that was received.
    reports.push_back(nlohmann::json::parse(text, nullptr, false));
    ASSERT_TRUE(reports.back().is_object()) << text;
  }
  for (const auto& r : reports) {
    EXPECT_TRUE(r["match_over"].get<bool>()) << r.dump();
    // Every report is compared with the first, so equal places, board hash and turn count mean
    // that both clients saw the same match.
    EXPECT_EQ(r["places"], reports[0]["places"]) << r.dump();
    EXPECT_EQ(r["board_hash"], reports[0]["board_hash"]);
    EXPECT_EQ(r["turns"], reports[0]["turns"]);
  }
  int humans = 0;
  // Ids containing _BOT belong to filled seats and aren't counted. Had each client played a table
  // of its own, the first report would show one human and not two.
  for (auto& [id, place] : reports[0]["places"].items())
    humans += id.find("_BOT") == std::string::npos;
  EXPECT_EQ(humans, 2) << "they met: " << reports[0].dump();
  // The clients start on two different nodes and the table lives on one, so at least one must be
  // redirected, and both if it lives on the third.
  EXPECT_GE(cluster.redirects(), 1u) << "one of them was sent to the table's node";
}
#endif

}  // namespace
}  // namespace zx::itest
