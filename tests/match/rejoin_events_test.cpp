// A player whose device is away: the server says so, the ring for their turn runs as usual and,
// once out, this device asks the server once to end that turn, then applies the turn end the
// server sends; presence events from anyone but the server are dropped.
#include "tests/match/match_fixture.h"

using namespace zx;
using namespace zx::rules;
using zx::testing::MatchDevice;

namespace {
// As the server does: actor 0.
void fromServer(MatchDevice& m, uint8_t code, const EventContent& content) {
  DeviceScope scope(m.device);
  m.room->deliver(code, content, 0);
}

constexpr uint8_t kAway = 182, kBack = 183, kTimeOut = 185, kServerTurnEnd = 172;

TEST(AwayPlayer, TheirTurnEndsOnceTheServerAgreesAndThisDeviceAsksOnce) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL"}, 1, MyGameMode::Classic);  // RIVAL (player 1) throws first
  auto& gui = m.gui();
  fromServer(m, kAway, std::string("RIVAL"));
  EXPECT_TRUE(gui.isAway(1));
  m.runtime.advance(19);
  EXPECT_EQ(m.room->count(kTimeOut), 0) << "the ring runs as for anyone";
  m.runtime.advance(6);
  ASSERT_EQ(m.room->count(kTimeOut), 1);
  for (auto& r : m.room->raised) {
    if (r.code == kTimeOut) {
      EXPECT_EQ(std::get<std::string>(r.content), "1;1");
    }
  }
  m.runtime.advance(30);
  EXPECT_EQ(m.room->count(kTimeOut), 1) << "once per turn";
  EXPECT_EQ(gui.currentPlayerIndex, 1) << "only the server ends it";
  fromServer(m, kServerTurnEnd, int32_t{1});
  m.runtime.step();
  EXPECT_EQ(gui.currentPlayerIndex, gui.myIndex);
  EXPECT_TRUE(m.canThrow());
  fromServer(m, kBack, std::string("RIVAL"));
  EXPECT_FALSE(gui.isAway(1));
}

TEST(AwayPlayer, PresenceAndTurnEndsFromAMemberInsteadOfTheServerAreDropped) {
  MatchDevice m(1, "ME");
  m.start({"RIVAL", "ZED"}, 1, MyGameMode::Classic);
  auto& gui = m.gui();
  m.deliver(kAway, std::string("ZED"), "RIVAL");
  EXPECT_FALSE(gui.isAway(m.index("ZED")));
  fromServer(m, kAway, std::string("NOBODY"));
  fromServer(m, kServerTurnEnd, int32_t{m.index("ZED")});  // not ZED's turn: dropped when due
  m.runtime.step();
  EXPECT_EQ(gui.currentPlayerIndex, 1);
}

}  // namespace
