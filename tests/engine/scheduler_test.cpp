/*
 * Tests delayed and repeating calls, which run on the device's scaled time once per frame. Each
 * test schedules calls that count their runs, moves virtual time on, and then checks the count and
 * what is still pending. Many of them remove the owner first, since a call must not run once its
 * object is gone: its callback may hold references to it.
 */
#include "engine/scheduler.h"
#include "engine_fixture.h"

namespace zx::test {
namespace {

using SchedulerTest = EngineTest;

TEST_F(SchedulerTest, RunsAfterItsDelayOnScaledTime) {
  int ran = 0;
  device.scheduler().after(1.0f, [&] { ++ran; });
  runtime.advance(0.9);
  EXPECT_EQ(ran, 0);
  runtime.advance(0.1);
  EXPECT_EQ(ran, 1);
  runtime.advance(2);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(device.scheduler().pendingCount(), 0u);
}

TEST_F(SchedulerTest, CancelledByHandle) {
  int ran = 0;
  CallHandle h = device.scheduler().after(0.5f, [&] { ++ran; });
  EXPECT_TRUE(h.pending());
  h.cancel();
  EXPECT_FALSE(h.pending());
  runtime.advance(1);
  EXPECT_EQ(ran, 0);
  h.cancel();  // harmless after the fact
}

TEST_F(SchedulerTest, DelayedRoutineOfDestroyedObjectNeverRuns) {
  auto& o = make("o");
  auto& r = o.add<Recorder>(log, "r");
  int ran = 0;
  CallHandle h = r.after(0.5f, [&] { ++ran; });
  // The last argument makes o the owner, so the repeating call ends with the object, as the
  // component's own delayed call does.
  device.scheduler().every(
      0.1f, 0.1f, [&] { ++ran; }, &o);
  // The repeating call runs at 0.1 and 0.2, which makes 2; the delayed one is not due until 0.5.
  runtime.advance(0.25);
  EXPECT_EQ(ran, 2);
  o.destroy();
  runtime.advance(1);
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(h.pending());
  EXPECT_EQ(device.scheduler().pendingCount(), 0u);
}

TEST_F(SchedulerTest, CallsOfChildrenGoWithTheirParent) {
  auto& p = make("p");
  auto& c = make("c", &p);
  int ran = 0;
  device.scheduler().after(
      0.5f, [&] { ++ran; }, &c);
  // The child is owner of a call and target of a tween. Destroying its parent must drop both,
  // including the tween's end callback.
  device.tweens().moveThrough(c, {{10, 0}}, 1.f, Ease::Linear, [&] { ++ran; });
  p.destroy();
  runtime.advance(2);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(device.scheduler().pendingCount(), 0u);
  EXPECT_EQ(device.tweens().runningCount(), 0u);
}

TEST_F(SchedulerTest, RoutineOfARemovedComponentDoesNotRun) {
  auto& o = make("o");
  auto& r = o.add<Recorder>(log, "r");
  int ran = 0;
  r.after(0.5f, [&] { ++ran; });
  o.removeComponent(r);
  runtime.advance(1);
  EXPECT_EQ(ran, 0);
}

TEST_F(SchedulerTest, DestroyedInSameStepStillDropsLaterCall) {
  auto& o = make("o");
  int ran = 0;
  // Both calls are due in the same step. This one only marks o as destroyed, so the owner has to
  // be checked again just before the second call runs.
  device.scheduler().after(0, [&] { o.destroy(); });
  device.scheduler().after(
      0, [&] { ++ran; }, &o);
  frame();
  EXPECT_EQ(ran, 0);
}

TEST_F(SchedulerTest, ZeroDelayScheduledDuringCallStepWaitsForNextFrame) {
  std::vector<uint64_t> frames;
  device.scheduler().after(0, [&] {
    frames.push_back(device.time().frameCount());
    // Due at once, but made while calls are being run, so it waits for the next frame. Without
    // that, a call that schedules itself with zero delay would never let the frame end.
    device.scheduler().after(0, [&] { frames.push_back(device.time().frameCount()); });
  });
  frame(3);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(SchedulerTest, TimeScaleZeroHoldsCalls) {
  int ran = 0;
  device.scheduler().after(0.5f, [&] { ++ran; });
  device.time().setTimeScale(0);
  // Five seconds pass for the runtime but none on the scaled clock, so the call still needs its
  // full 0.5 s afterwards.
  runtime.advance(5);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(device.time().deltaTime(), 0.f);
  device.time().setTimeScale(1);
  runtime.advance(0.5);
  EXPECT_EQ(ran, 1);
}

TEST_F(SchedulerTest, RepeatingCallKeepsRhythmAndCancels) {
  int ran = 0;
  CallHandle h = device.scheduler().every(0.5f, 1.f, [&] { ++ran; });
  runtime.advance(2.6);  // at 0.5, 1.5, 2.5
  EXPECT_EQ(ran, 3);
  h.cancel();
  runtime.advance(3);
  EXPECT_EQ(ran, 3);
}

TEST_F(SchedulerTest, TimerReArmedEveryFrameDoesNotPileUp) {
  int ran = 0;
  CallHandle timer;
  // One frame for every ten rounds makes 500 frames, about 8.3 s, so no timer reaches its 20 s
  // before it is replaced.
  for (int i = 0; i < 5000; ++i) {
    timer.cancel();
    timer = device.scheduler().after(20.f, [&] { ++ran; });
    if (i % 10 == 0) frame();
  }
  EXPECT_EQ(device.scheduler().pendingCount(), 1u);
  // Cancelled calls may stay stored for a while, though they no longer count as pending. The bound
  // shows that they are cleared out long before all 5000 have piled up.
  EXPECT_LT(dynamic_cast<EngineScheduler&>(device.scheduler()).storedCount(), 600u);
  runtime.advance(21);
  EXPECT_EQ(ran, 1);
}

TEST_F(SchedulerTest, CancelAllByOwner) {
  auto& a = make("a");
  auto& b = make("b");
  int ranA = 0, ranB = 0;
  device.scheduler().after(
      0.1f, [&] { ++ranA; }, &a);
  device.scheduler().after(
      0.1f, [&] { ++ranB; }, &b);
  device.scheduler().cancelAll(&a);
  EXPECT_EQ(device.scheduler().pendingCount(), 1u);
  runtime.advance(0.2);
  EXPECT_EQ(ranA, 0);
  EXPECT_EQ(ranB, 1);
}

TEST_F(SchedulerTest, ThrowingCallDoesNotStopTheFrame) {
  int ran = 0;
  // The exception is caught around the single call, so the next one in the same step still runs.
  device.scheduler().after(0, [] { throw std::runtime_error("boom"); });
  device.scheduler().after(0, [&] { ++ran; });
  frame();
  EXPECT_EQ(ran, 1);
}

TEST_F(SchedulerTest, AnimatorEndRunsOnceAndNewPlayCancelsIt) {
  auto& o = make("o");
  auto& anim = o.add<Animator>();
  anim.addState({"roll", 0.5f, {}, false});
  anim.addState({"idle", 1.f, {}, true});
  int ends = 0;
  anim.play("roll", [&] { ++ends; });
  runtime.advance(0.25);
  EXPECT_NEAR(anim.stateTime(), 0.25, 0.02);
  // Playing a state again starts it from zero and drops the earlier end callback. The weight of 10
  // shows which one ran: both together would give 11.
  anim.play("roll", [&] { ends += 10; });
  runtime.advance(0.6);
  EXPECT_EQ(ends, 10);
  // A finished state stays current; the animator does not move on by itself.
  EXPECT_EQ(anim.currentState(), "roll");
  anim.play("idle", [&] { ++ends; });  // looping: never ends
  runtime.advance(3);
  EXPECT_EQ(ends, 10);
  EXPECT_EQ(anim.findState("nope"), nullptr);
}

}  // namespace
}  // namespace zx::test
