// The app going to the background and back reaches the room client first and then every live
// component, once per change.
#include "engine_fixture.h"
#include "tests/match/fake_room.h"

namespace zx::test {
namespace {

class PauseLog : public Component {
 public:
  PauseLog(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void onApplicationPause(bool paused) override {
    // Logged before the object is destroyed, so the pause that destroys it still appears in the
    // list.
    log_.push_back(name_ + (paused ? ":pause" : ":resume"));
    if (destroyOnPause && paused) object().destroy();
  }
  bool destroyOnPause = false;

 private:
  // A reference to the test's own list: the components and the room write to the same one, which
  // makes their order comparable.
  Log& log_;
  std::string name_;
};

// Stands in as the room client and logs under the name "room", so its place before the components
// can be checked.
class LoggingRoom : public testing::FakeRoom {
 public:
  explicit LoggingRoom(Log& log) : log_(log) {}
  void setApplicationPaused(bool paused) override {
    log_.push_back(paused ? "room:pause" : "room:resume");
  }

 private:
  Log& log_;
};

using AppPauseTest = EngineTest;

TEST_F(AppPauseTest, TheRoomThenEveryLiveComponentHearsEachChangeOnce) {
  device.provide<RoomClient>(std::make_shared<LoggingRoom>(log));
  auto& parent = make("parent");
  parent.add<PauseLog>(log, "parent");
  make("child", &parent).add<PauseLog>(log, "child");
  // An inactive object and a disabled component are the two cases that must stay silent.
  auto& hidden = make("hidden");
  hidden.add<PauseLog>(log, "hidden");
  hidden.setActive(false);
  auto& off = make("off").add<PauseLog>(log, "off");
  off.setEnabled(false);
  auto& doomed = make("doomed").add<PauseLog>(log, "doomed");
  doomed.destroyOnPause = true;
  frame();

  device.setApplicationPaused(true);
  device.setApplicationPaused(true);  // a second focus loss while away changes nothing
  // The whole list is compared, so a wrong order, a repeated call or an entry from "hidden" or
  // "off" fails alike.
  EXPECT_EQ(log, (Log{"room:pause", "parent:pause", "child:pause", "doomed:pause"}));
  log.clear();
  device.setApplicationPaused(false);
  EXPECT_EQ(log, (Log{"room:resume", "parent:resume", "child:resume"}))
      << "the object destroyed by its own hook is gone";
  EXPECT_FALSE(device.applicationPaused());
}

}  // namespace
}  // namespace zx::test
