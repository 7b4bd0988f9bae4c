// Components that keep the base onUpdate leave the per-frame walk after their first update;
// every other hook still reaches them, and components that do update are never dropped.
#include "engine/scene_graph.h"
#include "engine_fixture.h"

namespace zx::test {
namespace {

// Writes down every hook but per-frame updates, which it leaves to the base class.
class Quiet : public Component {
 public:
  Quiet(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* what) { log_.push_back(name_ + ":" + what); }
  Log& log_;
  std::string name_;
};

class UpdateWalkTest : public EngineTest {
 protected:
  size_t walked() const { return static_cast<SceneGraph&>(device.scene()).updatingCount(); }
};

TEST_F(UpdateWalkTest, NonUpdatingComponentsLeaveAfterTheirStartAndKeepTheirOtherHooks) {
  auto& o = make("o");
  o.add<Quiet>(log, "q");
  o.add<Image>();
  o.add<Text>();
  auto& r = o.add<Recorder>(log, "r");
  EXPECT_EQ(walked(), 4u);
  frame();
  EXPECT_EQ(walked(), 1u);
  for (int i = 0; i < 3; ++i) {  // enable cycles bring none of them back, nor a second start
    o.setActive(false);
    o.setActive(true);
    frame();
  }
  EXPECT_EQ(walked(), 1u);
  EXPECT_EQ(r.updates, 4);
  o.destroy();
  frame();
  EXPECT_EQ(walked(), 0u);
  const Log quiet{"q:create", "q:enable",  "q:start",  "q:disable", "q:enable", "q:disable",
                  "q:enable", "q:disable", "q:enable", "q:disable", "q:destroy"};
  Log got;
  for (auto& l : log)
    if (l.starts_with("q:")) got.push_back(l);
  EXPECT_EQ(got, quiet);
}

TEST_F(UpdateWalkTest, StartWaitsForTheFirstEnabledFrameEvenWhenOnlyStartIsOverridden) {
  auto& o = make("o");
  auto& q = o.add<Quiet>(log, "q");
  q.setEnabled(false);
  frame(2);
  EXPECT_EQ(walked(), 1u);  // never updated yet: still waiting for its start
  q.setEnabled(true);
  EXPECT_EQ(log, (Log{"q:create", "q:enable", "q:disable", "q:enable"}));
  frame();
  EXPECT_EQ(log.back(), "q:start");
  EXPECT_EQ(walked(), 0u);
}

// Game code calling a plain component's onUpdate by hand must not drop the caller.
TEST_F(UpdateWalkTest, CallingAnotherComponentsBaseUpdateKeepsTheCallerUpdating) {
  struct Forwarder : Component {
    Component* other = nullptr;
    int updates = 0;
    void onUpdate(float dt) override {
      ++updates;
      other->onUpdate(dt);
    }
  };
  auto& o = make("o");
  auto& f = o.add<Forwarder>();
  f.other = &make("plain").add<Image>();
  frame(3);
  EXPECT_EQ(f.updates, 3);
  EXPECT_EQ(walked(), 1u);
}

TEST_F(UpdateWalkTest, ComponentsAddedByAnUpdateAreWalkedFromTheNextFrame) {
  struct Spawner : Component {
    Log* log;
    bool done = false;
    explicit Spawner(Log* l) : log(l) {}
    void onUpdate(float) override {
      if (done) return;
      done = true;
      object().add<Quiet>(*log, "late");
      object().add<Image>();
      // One that goes before it is ever walked.
      device().scene().create("gone").add<Text>().object().destroy();
    }
  };
  auto& o = make("o");
  o.add<Spawner>(&log);
  frame();
  EXPECT_EQ(log, (Log{"late:create", "late:enable"}));
  EXPECT_EQ(walked(), 3u);
  frame();
  EXPECT_EQ(log.back(), "late:start");
  EXPECT_EQ(walked(), 1u);
}

}  // namespace
}  // namespace zx::test
