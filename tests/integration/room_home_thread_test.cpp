// A room's members move to one network thread, the room's home, whatever thread accepted them.
// The moves happen while traffic flows: a member hopping between two rooms with different homes
// must lose, repeat or reorder nothing, and neither must the rooms' residents; a member that
// drops while it moves leaves nothing behind; moved members hear the shutdown like anyone.
// Players finding their tables through random join spread evenly: rooms and sessions alike.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <thread>

#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

constexpr int kThreads = 4;

rm::ClientMessage numbered(std::int32_t n) { return rm::RaiseEvent{50, n}; }

class RoomHomeThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start({"--max-events-per-s", "0", "--io-threads", std::to_string(kThreads),
                               "--max-http-per-s-per-ip", "0"}))
        << server_.log();
  }

  nlohmann::json threads() {
    HttpClient http(server_.port());
    return http.request("GET", "/health", "").body["threads"];
  }
  std::vector<std::size_t> sessionsPerThread() {
    return threads()["sessions"].get<std::vector<std::size_t>>();
  }
  std::uint64_t moves() { return threads()["moves"].get<std::uint64_t>(); }

  // Logged in first, connected one after another: consecutive connections go to the threads
  // in turn, so the players start out on different threads.
  std::vector<std::unique_ptr<WsClient>> players(const std::string& tag, int count) {
    std::vector<Player> logins;
    for (int i = 0; i < count; ++i)
      logins.push_back(*loginPlayer(server_.port(), tag + std::to_string(i)));
    std::vector<std::unique_ptr<WsClient>> clients;
    for (auto& p : logins) clients.push_back(connectRoom(server_.port(), p));
    return clients;
  }

  // Waits until `done` holds for the health figures, or a few seconds pass.
  template <class Done>
  bool eventually(Done done) {
    for (int i = 0; i < 250; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  ServerProcess server_;
};

TEST_F(RoomHomeThread, MembersAcceptedOnDifferentThreadsEndOnOneAndKeepTalkingUntilShutdown) {
  auto members = players("member-", kThreads);
  for (auto& m : members) ASSERT_TRUE(m);
  EXPECT_EQ(sessionsPerThread(), std::vector<std::size_t>(kThreads, 1));

  ASSERT_TRUE(members[0]->send(rm::Create{"home", kThreads, {}, {}, true, true}));
  ASSERT_TRUE(members[0]->waitRoom<rm::Joined>());
  for (int i = 1; i < kThreads; ++i) {
    ASSERT_TRUE(members[i]->send(rm::Join{"home"}));
    ASSERT_TRUE(members[i]->waitRoom<rm::Joined>());
  }
  // All threads were equal, so the creator's is the home: the three others move.
  ASSERT_TRUE(eventually([&] { return moves() == 3; })) << threads().dump();
  auto sessions = sessionsPerThread();
  std::sort(sessions.begin(), sessions.end());
  EXPECT_EQ(sessions, (std::vector<std::size_t>{0, 0, 0, kThreads}));

  constexpr int kEvents = 50;
  for (int i = 0; i < kThreads; ++i) {
    std::vector<rm::ClientMessage> batch;
    for (int n = 0; n < kEvents; ++n) batch.push_back(numbered(i * 1000 + n));
    ASSERT_TRUE(members[i]->sendTogether(batch));
  }
  for (int i = 0; i < kThreads; ++i) {
    std::map<std::int32_t, std::int32_t> next;  // sender actor -> next number
    for (int got = 0; got < (kThreads - 1) * kEvents; ++got) {
      auto e = members[i]->waitRoom<rm::Event>();
      ASSERT_TRUE(e) << "member " << i << " got " << got << " events";
      const auto n = std::get<std::int32_t>(e->content);
      auto [it, fresh] = next.try_emplace(e->senderActor, n - n % 1000);
      ASSERT_EQ(n, it->second) << "member " << i << ": actor " << e->senderActor << " out of order";
      ++it->second;
    }
  }

  server_.kill(SIGTERM);
  for (int i = 0; i < kThreads; ++i) {
    auto notice = members[i]->waitRoom<rm::Error>();
    ASSERT_TRUE(notice) << "member " << i;
    EXPECT_EQ(notice->code, rm::Errc::ServerShutdown);
    EXPECT_EQ(members[i]->waitClosed().code, 1001) << "member " << i;
  }
  EXPECT_EQ(server_.wait(std::chrono::seconds(10)), 0);
}

// Tables of two and four seats, players arriving one by one in a shuffled order: each finds its
// table by random join, or opens one. Balancing sessions alone let a thread gather the two-seat
// rooms (more rooms, as many sessions); each size spread evenly keeps both within 10 %.
TEST_F(RoomHomeThread, PlayersArrivingThroughRandomJoinSpreadRoomsAndSessionsEvenly) {
  constexpr int kTwoSeatRooms = 16, kFourSeatRooms = 8;
  std::vector<std::uint8_t> wants;
  wants.insert(wants.end(), kTwoSeatRooms * 2, 2);
  wants.insert(wants.end(), kFourSeatRooms * 4, 4);
  std::shuffle(wants.begin(), wants.end(), std::mt19937(7));
  std::vector<std::unique_ptr<WsClient>> seated;
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const std::string key = wants[i] == 2 ? "ClassicTwoPlayer500" : "ClassicFourPlayer500";
    auto login = loginPlayer(server_.port(), "rj-" + std::to_string(i));
    ASSERT_TRUE(login);
    auto c = connectRoom(server_.port(), *login);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->send(rm::JoinRandom{{{"m", key}}}));
    auto answer = c->nextRoom();
    while (answer && !std::holds_alternative<rm::Joined>(*answer) &&
           !std::holds_alternative<rm::JoinRandomFailed>(*answer))
      answer = c->nextRoom();
    ASSERT_TRUE(answer) << "player " << i;
    if (std::holds_alternative<rm::JoinRandomFailed>(*answer)) {
      ASSERT_TRUE(c->send(rm::Create{"", wants[i], {{"m", key}}, {"m"}, true, true}));
      ASSERT_TRUE(c->waitRoom<rm::Joined>()) << "player " << i;
    }
    seated.push_back(std::move(c));
  }
  const auto settled = [&] {
    const auto t = threads();
    const auto rooms = t["rooms"].get<std::vector<std::size_t>>();
    return std::accumulate(rooms.begin(), rooms.end(), std::size_t{0}) ==
               kTwoSeatRooms + kFourSeatRooms &&
           t["moves"].get<std::uint64_t>() >= 1;
  };
  ASSERT_TRUE(eventually(settled)) << threads().dump();
  // Moves done: every session runs on its room's home.
  ASSERT_TRUE(eventually([&] {
    auto s = sessionsPerThread();
    return std::accumulate(s.begin(), s.end(), std::size_t{0}) == wants.size() &&
           threads()["spread_pct"]["sessions"].get<double>() <= 10;
  })) << threads().dump();
  const auto t = threads();
  EXPECT_LE(t["spread_pct"]["rooms"].get<double>(), 10) << t.dump();
  EXPECT_LE(t["spread_pct"]["sessions"].get<double>(), 10) << t.dump();

  // Rooms count while they have members: once everyone has left, none is left on any thread.
  for (auto& c : seated) ASSERT_TRUE(c->send(rm::Leave{}));
  ASSERT_TRUE(eventually([&] {
    const auto r = threads()["rooms"].get<std::vector<std::size_t>>();
    return std::accumulate(r.begin(), r.end(), std::size_t{0}) == 0;
  })) << threads().dump();
}

// What one resident saw of its room: every resident's events and those of the hopper's visits,
// each sender's in order, the hopper's only while it is in.
struct ResidentView {
  std::map<std::int32_t, std::int32_t> next;  // actor -> next number
  std::int32_t visitor = 0;                   // the hopper's actor while it is in
  int residentEvents = 0;
  int visitorEvents = 0;
  int visits = 0;
  std::string fault;

  void see(const rm::ServerMessage& m) {
    if (auto* e = std::get_if<rm::MemberEntered>(&m)) visitor = e->member.actor;
    if (auto* l = std::get_if<rm::MemberLeft>(&m)) {
      if (l->actor != visitor) fault = "an unknown member left";
      visitor = 0;
      ++visits;
    }
    auto* e = std::get_if<rm::Event>(&m);
    if (!e || !fault.empty()) return;
    const auto n = std::get<std::int32_t>(e->content);
    auto [it, fresh] = next.try_emplace(e->senderActor, 0);
    if (n != it->second)
      fault = "actor " + std::to_string(e->senderActor) + " sent " + std::to_string(n) +
              ", expected " + std::to_string(it->second);
    ++it->second;
    ++(e->senderActor == visitor ? visitorEvents : residentEvents);
  }
};

TEST_F(RoomHomeThread, AMemberHoppingBetweenRoomsOfTwoThreadsLosesAndReordersNothing) {
  constexpr int kHops = 16;
  constexpr int kHopEvents = 8;
  constexpr int kResidentEvents = 10;  // per resident per hop
  auto a = players("a-", 2);
  auto b = players("b-", 2);
  auto hoppers = players("hopper-", 1);
  for (auto* group : {&a, &b, &hoppers})
    for (auto& c : *group) ASSERT_TRUE(c);
  auto& hopper = *hoppers[0];
  const std::vector<std::string> names{"room-a", "room-b"};
  for (int r = 0; r < 2; ++r) {
    auto& residents = r == 0 ? a : b;
    ASSERT_TRUE(residents[0]->send(rm::Create{names[r], 3, {}, {}, true, true}));
    ASSERT_TRUE(residents[0]->waitRoom<rm::Joined>());
    ASSERT_TRUE(residents[1]->send(rm::Join{names[r]}));
    ASSERT_TRUE(residents[1]->waitRoom<rm::Joined>());
    ASSERT_TRUE(residents[0]->waitRoom<rm::MemberEntered>());
  }

  // Each hop's messages go one by one, so the hopper's events often arrive while its join (and
  // its move) is still under way; the residents send in between from their rooms' thread.
  for (int hop = 0; hop < kHops; ++hop) {
    ASSERT_TRUE(hopper.send(rm::Join{names[hop % 2]}));
    for (int k = 0; k < kHopEvents; ++k)
      ASSERT_TRUE(hopper.send(numbered(k)));  // a new actor each hop
    ASSERT_TRUE(hopper.sendTogether({rm::Leave{}, rm::JoinLobby{}}));
    for (auto* residents : {&a, &b}) {
      for (auto& r : *residents) {
        std::vector<rm::ClientMessage> batch;
        for (int k = 0; k < kResidentEvents; ++k)
          batch.push_back(numbered(hop * kResidentEvents + k));
        ASSERT_TRUE(r->sendTogether(batch));
      }
    }
  }

  // The hopper: nothing of a room outside its visits, every visit answered in order.
  std::map<std::int32_t, std::int32_t> next;  // resident actor -> next number, per room
  bool in = false;
  int room = -1;
  for (int visits = 0; visits < kHops;) {
    auto m = hopper.nextRoom();
    ASSERT_TRUE(m) << "the hopper stopped hearing after " << visits << " visits";
    ASSERT_FALSE(std::holds_alternative<rm::Error>(*m));
    ASSERT_FALSE(std::holds_alternative<rm::JoinFailed>(*m));
    if (std::holds_alternative<rm::Joined>(*m)) {
      in = true;
      room = visits % 2;
    }
    if (std::holds_alternative<rm::Left>(*m)) in = false;
    if (std::holds_alternative<rm::LobbyJoined>(*m)) {
      ASSERT_FALSE(in) << "LobbyJoined before Left";
      ++visits;
    }
    if (auto* e = std::get_if<rm::Event>(&*m)) {
      ASSERT_TRUE(in) << "an event outside a visit";
      const auto n = std::get<std::int32_t>(e->content);
      const std::int32_t key = room * 1000 + e->senderActor;
      auto [it, fresh] = next.try_emplace(key, n);
      ASSERT_GE(n, it->second) << "a resident's event repeated or reordered";
      it->second = n + 1;
    }
  }

  // The residents: every event of the other resident and of the hopper's visits, in order.
  for (int r = 0; r < 2; ++r) {
    auto& residents = r == 0 ? a : b;
    for (int i = 0; i < 2; ++i) {
      ResidentView view;
      const int wantResident = kHops * kResidentEvents;
      const int wantVisitor = kHops / 2 * kHopEvents;
      while (view.residentEvents < wantResident || view.visits < kHops / 2) {
        auto m = residents[i]->nextRoom();
        ASSERT_TRUE(m) << "room " << r << " resident " << i
                       << " stopped hearing: " << view.residentEvents << " resident events, "
                       << view.visits << " visits";
        view.see(*m);
        ASSERT_EQ(view.fault, "") << "room " << r << " resident " << i;
      }
      EXPECT_EQ(view.visitorEvents, wantVisitor) << "room " << r << " resident " << i;
    }
  }
  // The homes differ: the hopper, last in room b, ends with b's residents and apart from a's.
  // (Hops that follow each other faster than a move need not all move.)
  ASSERT_TRUE(eventually([&] {
    auto sessions = sessionsPerThread();
    std::sort(sessions.begin(), sessions.end());
    return sessions == std::vector<std::size_t>{0, 0, 2, 3};
  })) << threads().dump();
  EXPECT_GE(moves(), 1u);
}

TEST_F(RoomHomeThread, MembersDroppingWhileTheyMoveLeaveNothingBehind) {
  constexpr int kDroppers = 14;  // a room holds 16
  auto hosts = players("host-", 1);
  ASSERT_TRUE(hosts[0]);
  ASSERT_TRUE(hosts[0]->send(rm::Create{"drops", kDroppers + 2, {}, {}, true, true}));
  ASSERT_TRUE(hosts[0]->waitRoom<rm::Joined>());
  auto droppers = players("dropper-", kDroppers);
  for (auto& d : droppers) {
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->sendTogether({rm::Join{"drops"}, numbered(1), numbered(2)}));
    d->abort();  // often mid-move: the join is read, the reset follows at once
  }
  ASSERT_TRUE(eventually([&] {
    const auto s = sessionsPerThread();
    return std::accumulate(s.begin(), s.end(), std::size_t{0}) == 1;
  })) << threads().dump();
  // The room is the host's alone again: a newcomer gets in and hears the host.
  auto late = players("late-", 1);
  ASSERT_TRUE(late[0]);
  ASSERT_TRUE(late[0]->send(rm::Join{"drops"}));
  auto joined = late[0]->waitRoom<rm::Joined>();
  ASSERT_TRUE(joined) << server_.log();
  EXPECT_EQ(joined->room.members.size(), 2u);
  ASSERT_TRUE(hosts[0]->send(numbered(7)));
  auto e = late[0]->waitRoom<rm::Event>();
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<std::int32_t>(e->content), 7);
}

}  // namespace
}  // namespace zx::itest
