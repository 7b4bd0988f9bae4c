/*
 * Checks when component hooks fire as objects are made, switched on and off, and destroyed. Adding
 * or activating calls create and enable at once, start waits for the first update, and destroy
 * marks the object and leaves the hooks to the end of the step. The tests therefore read the log
 * both before and after a frame.
 */
#include "engine_fixture.h"

namespace zx::test {
namespace {

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, HooksFireOnceAndInOrder) {
  auto& o = make("o");
  auto& r = o.add<Recorder>(log, "r");
  EXPECT_EQ(log, (Log{"r:create", "r:enable"}));
  frame(3);
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:start"}));
  // Three frames give three updates, so start and the first update share a frame.
  EXPECT_EQ(r.updates, 3);
  o.destroy();
  EXPECT_TRUE(o.isDestroyed());
  frame();
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:start", "r:disable", "r:destroy"}));
  EXPECT_EQ(device.scene().rootCount(), 0u);
}

TEST_F(LifecycleTest, InactiveObjectCreatesAtFirstActivation) {
  auto& parent = make("p");
  parent.setActive(false);
  auto& child = make("c", &parent);
  auto& r = child.add<Recorder>(log, "r");
  frame(2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(r.updates, 0);
  parent.setActive(true);
  EXPECT_EQ(log, (Log{"r:create", "r:enable"}));
  parent.setActive(false);
  // Switching on again repeats enable but not create. No frame ran in between, so start is still
  // to come and fires once.
  parent.setActive(true);
  frame();
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:disable", "r:enable", "r:start"}));
  EXPECT_EQ(r.updates, 1);
}

TEST_F(LifecycleTest, NeverActiveObjectGetsNoHooksWhenDestroyed) {
  auto& o = make("o");
  o.setActive(false);
  o.add<Recorder>(log, "r");
  o.destroy();
  frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdatesButStaysCreated) {
  auto& o = make("o");
  auto& r = o.add<Recorder>(log, "r");
  // The component was enabled when added, so this logs a disable. Its start is held back until a
  // frame finds it enabled.
  r.setEnabled(false);
  frame(2);
  EXPECT_EQ(r.updates, 0);
  r.setEnabled(true);
  frame();
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:disable", "r:enable", "r:start"}));
  EXPECT_EQ(r.updates, 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredAndRefsClearAfterwards) {
  auto& a = make("a");
  auto& b = make("b");
  Ref<SceneObject> refB(&b);
  // a's update destroys b: b skips this frame's update and goes at the end of the step.
  struct Killer : Component {
    SceneObject* target;
    explicit Killer(SceneObject* t) : target(t) {}
    void onUpdate(float) override { target->destroy(); }
  };
  // a was made before b and so updates first. b is already marked when its turn comes, and because
  // start runs with a component's own first update, b gets neither.
  a.add<Killer>(&b);
  auto& rb = b.add<Recorder>(log, "b");
  Ref<Recorder> refRb(&rb);
  frame();
  EXPECT_EQ(log, (Log{"b:create", "b:enable", "b:disable", "b:destroy"}));  // no start: no update
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refRb);
  EXPECT_EQ(device.scene().find("b"), nullptr);
  EXPECT_EQ(device.scene().rootCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingParentTakesChildrenWithHooksParentFirst) {
  auto& p = make("p");
  p.add<Recorder>(log, "p");
  auto& c = make("c", &p);
  c.add<Recorder>(log, "c");
  log.clear();
  p.destroy();
  EXPECT_TRUE(c.isDestroyed());
  frame();
  // The whole subtree is disabled before any of it is destroyed, so no onDestroy runs while a
  // relative is still enabled.
  EXPECT_EQ(log, (Log{"p:disable", "c:disable", "p:destroy", "c:destroy"}));
}

// Hooks that change the tree while it is being walked must not break the walk.
TEST_F(LifecycleTest, HooksMayChangeTheTreeDuringActivation) {
  struct Spawner : Component {
    Log* log;
    explicit Spawner(Log* l) : log(l) {}
    void onEnable() override {
      auto& kid = object().createChild("spawned");
      kid.add<Recorder>(*log, "spawned");
      // Child 0 is "first", which the activation walk has not reached yet. It is destroyed before
      // its create hook could run and so leaves nothing in the log, while the child added in the
      // middle of the walk gets its hooks.
      if (object().childCount() > 0) object().child(0)->destroy();
    }
  };
  auto& p = make("p");
  // Everything is built while inactive, so that the single setActive(true) below walks the parent
  // and its children together.
  p.setActive(false);
  make("first", &p).add<Recorder>(log, "first");
  p.add<Spawner>(&log);
  p.setActive(true);
  frame();
  EXPECT_EQ(p.findChild("first"), nullptr);
  ASSERT_NE(p.findChild("spawned"), nullptr);
  EXPECT_EQ(log, (Log{"spawned:create", "spawned:enable", "spawned:start"}));
}

TEST_F(LifecycleTest, RemovedComponentGetsDisableAndDestroy) {
  auto& o = make("o");
  auto& r = o.add<Recorder>(log, "r");
  o.removeComponent(r);
  EXPECT_EQ(o.componentCount(), 1u);  // goes at the end of the step
  frame();
  EXPECT_EQ(o.componentCount(), 0u);
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:disable", "r:destroy"}));
}

TEST_F(LifecycleTest, FrameTimeIsScaled) {
  auto& r = make("o").add<Recorder>(log, "r");
  device.time().setTimeScale(0.5f);
  frame();
  EXPECT_FLOAT_EQ(r.lastDt, runtime.frameSeconds() * 0.5f);
  device.time().setTimeScale(0);
  // A scale of 0 does not stop updates: onUpdate still runs with dt 0, and the unscaled delta
  // keeps the real frame length.
  frame();
  EXPECT_EQ(r.lastDt, 0.f);
  EXPECT_EQ(device.time().deltaTime(), 0.f);
  EXPECT_FLOAT_EQ(device.time().unscaledDeltaTime(), runtime.frameSeconds());
}

TEST_F(LifecycleTest, ShutdownRunsDestroyHooks) {
  Log shutdownLog;
  {
    // The runtime ends with the inner block, before the log it writes to. No frame ran, so destroy
    // comes without a start.
    headless::Runtime rt;
    rt.add({}).scene().create("o").add<Recorder>(shutdownLog, "r");
  }
  EXPECT_EQ(shutdownLog, (Log{"r:create", "r:enable", "r:disable", "r:destroy"}));
}

}  // namespace
}  // namespace zx::test
