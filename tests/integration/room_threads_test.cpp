// Rooms over a server with several network threads: each room's events go straight to the room
// from whichever thread read them, while joins and leaves go through the room service. A member
// who joins, sends and leaves in quick succession must still find its events between its entry
// and its leaving, for itself and for everyone else.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

constexpr int kRooms = 6;
constexpr int kSteady = 3;       // members who stay for the whole test
constexpr int kVisits = 12;      // times the visitor joins, sends and leaves
constexpr int kVisitEvents = 8;  // events per visit
constexpr int kSteadyEvents = 240;

rm::ClientMessage event(std::int32_t n) { return rm::RaiseEvent{50, n}; }

// What one steady member saw, checked as it arrives.
struct SteadyView {
  std::map<std::int32_t, std::int32_t> nextFrom;  // actor -> next expected number
  std::set<std::int32_t> present;                 // actors in the room now
  std::set<std::int32_t> gone;
  int steadyEvents = 0;
  int visitorEvents = 0;
  int visitorsLeft = 0;
  std::string fault;

  void see(const rm::ServerMessage& m, const std::set<std::int32_t>& steadyActors) {
    if (auto* e = std::get_if<rm::MemberEntered>(&m)) present.insert(e->member.actor);
    if (auto* l = std::get_if<rm::MemberLeft>(&m)) {
      present.erase(l->actor);
      gone.insert(l->actor);
      if (!steadyActors.count(l->actor)) ++visitorsLeft;
    }
    auto* e = std::get_if<rm::Event>(&m);
    if (!e || !fault.empty()) return;
    const std::int32_t from = e->senderActor;
    if (gone.count(from)) fault = "an event of actor " + std::to_string(from) + " after it left";
    if (!steadyActors.count(from) && !present.count(from))
      fault = "an event of actor " + std::to_string(from) + " before it entered";
    const auto n = std::get<std::int32_t>(e->content);
    if (n != nextFrom[from]) fault = "actor " + std::to_string(from) + " out of order";
    ++nextFrom[from];
    ++(steadyActors.count(from) ? steadyEvents : visitorEvents);
  }
};

class RoomThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start(
        {"--max-events-per-s", "0", "--io-threads", "4", "--max-http-per-s-per-ip", "0"}))
        << server_.log();
  }

  std::unique_ptr<WsClient> player(const std::string& customId) {
    auto p = loginPlayer(server_.port(), customId);
    return p ? connectRoom(server_.port(), *p) : nullptr;
  }

  // One room: its steady members send while the visitor comes and goes; returns a fault or "".
  std::string playRoom(int room) {
    const std::string tag = "t" + std::to_string(room) + "-";
    std::vector<std::unique_ptr<WsClient>> steady;
    for (int i = 0; i < kSteady; ++i) steady.push_back(player(tag + std::to_string(i)));
    auto visitor = player(tag + "visitor");
    for (auto& s : steady)
      if (!s) return "a steady member could not connect";
    if (!visitor) return "the visitor could not connect";
    if (!steady[0]->send(rm::Create{"", 8, {}, {}, true, true})) return "create";
    auto created = steady[0]->waitRoom<rm::Joined>();
    if (!created) return "no room";
    std::set<std::int32_t> steadyActors{created->room.ownActor};
    for (int i = 1; i < kSteady; ++i) {
      steady[i]->send(rm::Join{created->room.name});
      auto joined = steady[i]->waitRoom<rm::Joined>();
      if (!joined) return "a steady member could not join";
      steadyActors.insert(joined->room.ownActor);
    }

    // Each of the visitor's messages goes alone, so its events often arrive while its join is
    // still with the room service; the steady members send in between from other threads.
    for (int visit = 0; visit < kVisits; ++visit) {
      visitor->send(rm::Join{created->room.name});
      for (int k = 0; k < kVisitEvents; ++k) visitor->send(event(k));  // a new actor each visit
      visitor->sendTogether({rm::Leave{}, rm::JoinLobby{}});
      const int per = kSteadyEvents / kVisits;
      for (int i = 0; i < kSteady; ++i) {
        std::vector<rm::ClientMessage> batch;
        for (int k = 0; k < per; ++k) batch.push_back(event(visit * per + k));
        steady[i]->sendTogether(batch);
      }
    }

    if (auto fault = checkVisitor(*visitor); !fault.empty()) return fault;
    for (int i = 0; i < kSteady; ++i) {
      SteadyView view;
      const int wantSteady = (kSteady - 1) * kSteadyEvents;
      while (view.steadyEvents < wantSteady || view.visitorsLeft < kVisits) {
        auto m = steady[i]->nextRoom();
        if (!m) return "steady member " + std::to_string(i) + " stopped hearing";
        view.see(*m, steadyActors);
        if (!view.fault.empty()) return view.fault;
      }
      if (view.visitorEvents > kVisits * kVisitEvents) return "visitor events duplicated";
    }
    return "";
  }

  // The visitor hears nothing of a room between its Left and its next Joined, and each Left is
  // answered before the lobby's answer that followed it.
  static std::string checkVisitor(WsClient& visitor) {
    int visits = 0;
    bool inRoom = false;
    while (visits < kVisits) {
      auto m = visitor.nextRoom();
      if (!m) return "the visitor stopped hearing after " + std::to_string(visits) + " visits";
      if (std::holds_alternative<rm::Joined>(*m)) inRoom = true;
      if (std::holds_alternative<rm::Left>(*m)) inRoom = false;
      if (std::holds_alternative<rm::LobbyJoined>(*m)) {
        if (inRoom) return "LobbyJoined came before Left";
        ++visits;
      }
      if (std::holds_alternative<rm::Event>(*m) && !inRoom) return "an event after Left";
      if (std::holds_alternative<rm::Error>(*m)) return "an error frame";
      if (std::holds_alternative<rm::JoinFailed>(*m)) return "a join failed";
    }
    return "";
  }

  ServerProcess server_;
};

TEST_F(RoomThreads, MembersComingAndGoingKeepTheirPlaceAmongEventsFromOtherThreads) {
  std::vector<std::string> faults(kRooms);
  std::vector<std::thread> rooms;
  for (int r = 0; r < kRooms; ++r) rooms.emplace_back([&, r] { faults[r] = playRoom(r); });
  for (auto& t : rooms) t.join();
  for (int r = 0; r < kRooms; ++r) EXPECT_EQ(faults[r], "") << "room " << r;
}

}  // namespace
}  // namespace zx::itest
