// Creating a private room: a taken code is tried again with a new one, a bounded number of
// times; any other refusal, or too many taken codes, shows the failed-to-join window.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/online/control_avatars.h"
#include "game/online/match_finding.h"
#include "tests/online/online_fixture.h"

namespace zx::testing {
namespace {

// Records each requested name and never answers by itself, so a create request stays open until
// the test calls refuse().
class CountingRoom : public ScriptedRoom {
 public:
  std::vector<std::string> names;
  void createRoom(const std::string& name, const RoomOptions& options) override {
    names.push_back(name);
    lastOptions = options;
  }
  void refuse(RoomError error) {
    // The loop runs over a copy, so a listener that adds or removes listeners while handling the
    // refusal does not disturb the iteration.
    for (auto* l : std::vector<RoomListener*>(listeners)) l->onCreateRoomFailed(error, "refused");
  }
  RoomOptions lastOptions;
};

class PrivateRoom : public OnlineTest {
 protected:
  // Replaces the room client that the base constructor provided. The fixture's own room member
  // still points to the old one, so readyRoom() would drive the wrong object, and SetUp() calls
  // counting directly instead.
  PrivateRoom() { device.provide<RoomClient>(counting); }
  void SetUp() override {
    open();
    DeviceScope scope(device);
    counting->reachMaster();
    counting->reachLobby();
    auto& gm = GameManager::Instance();
    gm.type = MyGameType::Private;
    // The payout is set before CreatePrivateRoom() and comes back as text in the room property
    // "pc", 2000 as "2000".
    gm.payoutCoins = 2000;
    online::ensureMatchFinding(device).MatchPlayer();
    window = &device.scene().create("FailedToJoinRoomWindow");
    // The window starts hidden, so finding it active later means the failure handling opened it.
    window->setActive(false);
    online::ControlAvatars::Instance(device)->FailedToJoinRoomWindow = window;
    online()->CreatePrivateRoom();
  }
  std::shared_ptr<CountingRoom> counting = std::make_shared<CountingRoom>();
  SceneObject* window = nullptr;
};

TEST_F(PrivateRoom, ATakenCodeIsTriedAgainWithANewOneUpToALimit) {
  frames(3);
  ASSERT_EQ(counting->names.size(), 1u);
  EXPECT_EQ(counting->lastOptions.maxMembers, 4);
  EXPECT_FALSE(counting->lastOptions.isVisible);
  EXPECT_EQ(counting->lastOptions.properties.at("pc"), "2000");
  // Twenty refusals are more than the limit allows. Ten names come out, the first request and nine
  // retries, and the remaining refusals add none.
  for (int i = 0; i < 20; ++i) {
    {
      DeviceScope scope(device);
      counting->refuse(RoomError::NameTaken);
    }
    frames(3);
  }
  EXPECT_EQ(counting->names.size(), 10u);
  EXPECT_TRUE(window->activeSelf());
  for (const auto& code : counting->names) {
    EXPECT_EQ(code.size(), 8u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit)) << code;
  }
  // std::unique only finds equal neighbours, hence the sort; getting end() back means no code was
  // used twice.
  std::vector<std::string> distinct = counting->names;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST_F(PrivateRoom, AnyOtherRefusalShowsTheFailureAtOnce) {
  frames(3);
  {
    DeviceScope scope(device);
    counting->refuse(RoomError::NotReady);
  }
  frames(10);
  EXPECT_EQ(counting->names.size(), 1u);
  EXPECT_TRUE(window->activeSelf());
  EXPECT_FALSE(online()->matchmaking());
}

}  // namespace
}  // namespace zx::testing
