// The balances the rooms seat players by: an entry stays while its player is connected or was
// written within a realtime token's lifetime, and is forgotten after, so the board does not
// grow with every player the server ever saw.
#include <gtest/gtest.h>

#include "tests/server/core_fixture.h"

namespace zx::server::testing {
namespace {

constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kPastASweep = 61;

TEST(BalanceBoard, AnEntryOutlivesTheTokensOfItsTimeOnlyWhileAConnectionHoldsIt) {
  std::int64_t now = 1000;
  BalanceBoard board([&] { return now; }, kDay);
  board.set("written", 500);
  board.set("held", 700);
  board.hold("held");
  board.hold("unknown");
  EXPECT_FALSE(board.balanceOf("unknown")) << "a connection alone knows no balance";
  now += kDay;  // a token issued with the write still opens a room
  board.set("other", 1);
  EXPECT_EQ(board.balanceOf("written"), 500);
  now += kPastASweep;
  board.set("other", 2);
  EXPECT_FALSE(board.balanceOf("written")) << "no token of its time is valid any more";
  EXPECT_EQ(board.balanceOf("held"), 700) << "its connection is still open";
  board.release("held");
  board.release("unknown");
  now += kPastASweep;
  board.set("other", 3);
  EXPECT_FALSE(board.balanceOf("held"));
  EXPECT_EQ(board.size(), 1u);
}

class CoreBalanceBoard : public CoreTest {};

TEST_F(CoreBalanceBoard, PlayersWhoLeftAreForgottenAndOneStillConnectedSitsDownAtATable) {
  for (int i = 0; i < 100; ++i) {
    RoomClient gone = roomClient("gone" + std::to_string(i));
    core.rooms().disconnect(gone.id);
  }
  RoomClient stays = roomClient("stays");
  clock += kDay + kPastASweep;
  core.balances().set("writer", 1);  // the backend's next booking sweeps the board
  EXPECT_EQ(core.balances().size(), 2u) << "the connected player and the one just written";
  send(stays, rm::Create{"", 2, {{"m", "ClassicTwoPlayer500"}}, {"m"}, true, true});
  EXPECT_TRUE(stays->has<rm::Joined>());
  EXPECT_FALSE(stays->has<rm::CreateFailed>());
}

}  // namespace
}  // namespace zx::server::testing
