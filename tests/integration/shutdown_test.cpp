// Shutdown as the members of a room see it.
#include <gtest/gtest.h>
#include <signal.h>

#include "protocol/room_codec.h"
#include "tests/integration/server_process.h"
#include "tests/integration/wire_client.h"

namespace zx::itest {
namespace {

namespace rm = protocol::room;

std::string nameOf(const rm::ServerMessage& m) {
  return std::visit([](const auto& v) { return std::string(typeid(v).name()); }, m);
}

// Closed one after another, the first members would show up as MemberLeft (or a new host) to
// those not yet told: a client would show players leaving a game that is in fact ending.
TEST(Shutdown, EveryMemberGetsTheNoticeAsItsLastFrameAndNoOneIsSeenLeaving) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.log();
  constexpr int kMembers = 4;
  std::vector<std::unique_ptr<WsClient>> members;
  for (int i = 0; i < kMembers; ++i) {
    auto p = loginPlayer(server.port(), "member-" + std::to_string(i));
    ASSERT_TRUE(p);
    members.push_back(connectRoom(server.port(), *p));
    ASSERT_TRUE(members.back());
    if (i == 0)
      ASSERT_TRUE(members[0]->send(rm::Create{"ending", kMembers, {}, {}, true, true}));
    else
      ASSERT_TRUE(members[i]->send(rm::Join{"ending"}));
    ASSERT_TRUE(members[i]->waitRoom<rm::Joined>());
  }
  // Everything about the joins has arrived once this event has.
  ASSERT_TRUE(members[0]->send(rm::RaiseEvent{1, std::int32_t(1)}));
  for (int i = 1; i < kMembers; ++i) ASSERT_TRUE(members[i]->waitRoom<rm::Event>());
  for (int n = 1; n < kMembers; ++n) ASSERT_TRUE(members[0]->waitRoom<rm::MemberEntered>());

  server.kill(SIGTERM);
  for (int i = 0; i < kMembers; ++i) {
    std::vector<rm::ServerMessage> frames;
    while (auto m = members[i]->nextRoom()) frames.push_back(*m);
    ASSERT_FALSE(frames.empty()) << "member " << i << " got no notice";
    for (std::size_t f = 0; f + 1 < frames.size(); ++f)
      ADD_FAILURE() << "member " << i << " got " << nameOf(frames[f]) << " before the notice";
    auto* notice = std::get_if<rm::Error>(&frames.back());
    ASSERT_TRUE(notice) << "member " << i << " ended with " << nameOf(frames.back());
    EXPECT_EQ(notice->code, rm::Errc::ServerShutdown);
    EXPECT_TRUE(notice->closing);
    EXPECT_EQ(members[i]->closedInfo().code, 1001) << "member " << i;
  }
  EXPECT_EQ(server.wait(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace zx::itest
