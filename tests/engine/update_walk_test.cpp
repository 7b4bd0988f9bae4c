// The per-frame walk holds only components that will update: those that keep the base onUpdate
// leave after their first update, disabled ones (or hidden objects') leave until enabled again and
// come back in creation order; every other hook still reaches them.
#include <functional>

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
  EXPECT_EQ(walked(), 0u);  // never updated yet, but not walked while disabled
  q.setEnabled(true);
  EXPECT_EQ(walked(), 1u);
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

// Writes its name into a shared list at every update; `onUpdateDo` runs first.
class Named : public Component {
 public:
  Named(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void onUpdate(float) override {
    if (onUpdateDo) onUpdateDo();
    log_.push_back(name_);
  }
  std::function<void()> onUpdateDo;

 private:
  Log& log_;
  std::string name_;
};

TEST_F(UpdateWalkTest, HiddenObjectsLeaveTheWalkAndComeBackInCreationOrder) {
  std::vector<SceneObject*> dialogs;
  for (int i = 0; i < 50; ++i) {  // hidden before their first update, like a lost-connection dialog
    auto& d = make("dialog" + std::to_string(i));
    d.add<Image>();
    d.add<Text>();
    d.setActive(false);
    dialogs.push_back(&d);
  }
  auto& a = make("a").add<Named>(log, "a");
  auto& b = make("b").add<Named>(log, "b");
  auto& c = make("c").add<Named>(log, "c");
  frame();
  EXPECT_EQ(walked(), 3u);
  a.object().setActive(false);
  b.setEnabled(false);
  frame();
  EXPECT_EQ(walked(), 1u);
  c.setEnabled(false);
  b.setEnabled(true);
  a.object().setActive(true);
  c.setEnabled(true);
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
  // A dialog shown gets its start and first update, then leaves for good.
  dialogs[7]->setActive(true);
  EXPECT_EQ(walked(), 5u);
  frame();
  EXPECT_EQ(walked(), 3u);
  dialogs[7]->setActive(false);
  dialogs[7]->setActive(true);
  EXPECT_EQ(walked(), 3u);
}

// Changes made during the walk: one enabled again after the current place updates in this frame,
// one before it in the next; one disabled ahead of the walk skips this frame, even when it is
// enabled again before the walk reaches it only if its place is still ahead.
TEST_F(UpdateWalkTest, ChangesDuringTheWalkFollowCreationOrder) {
  auto& a = make("a").add<Named>(log, "a");
  auto& b = make("b").add<Named>(log, "b");
  auto& c = make("c").add<Named>(log, "c");
  auto& d = make("d").add<Named>(log, "d");
  auto& e = make("e").add<Named>(log, "e");
  frame();
  a.setEnabled(false);
  e.setEnabled(false);
  c.onUpdateDo = [&] {
    a.setEnabled(true);   // behind: next frame
    e.setEnabled(true);   // ahead: this frame
    d.setEnabled(false);  // ahead, off and on again: still walked
    d.setEnabled(true);
    b.setEnabled(false);  // behind, already walked
  };
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"b", "c", "d", "e"}));
  c.onUpdateDo = [&] { d.object().setActive(false); };
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"a", "c", "e"}));
  EXPECT_EQ(walked(), 3u);
}

TEST_F(UpdateWalkTest, DestroyedAndRemovedComponentsLeaveTheWalk) {
  auto& a = make("a").add<Named>(log, "a");
  auto& b = make("b");
  b.add<Named>(log, "b");
  auto& c = make("c").add<Named>(log, "c");
  frame();
  a.onUpdateDo = [&] {
    b.destroy();
    c.object().removeComponent(c);
  };
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(walked(), 1u);
}

}  // namespace
}  // namespace zx::test
