/*
 * Checks the easing curves, then tweens that move an object or feed a value to a callback. Tests
 * start a tween, let time pass with runtime.advance() or frame(), and count completions in done. A
 * tween that runs to its end calls its completion once; one that is cancelled, or whose object is
 * destroyed, ends without calling it.
 */
#include <cmath>

#include "engine_fixture.h"

namespace zx::test {
namespace {

using TweenTest = EngineTest;

TEST(EaseTest, CurvesHitTheirEndsAndKnownPoints) {
  struct Case {
    Ease ease;
    float t, want;
  };
  // OutExpo halfway is 1 - 2^-5, or 1 - 1/32, and its end must be exactly 1, where 1 - 2^-10 would
  // fall short. SmootherStep at 0.25 is 6t^5 - 15t^4 + 10t^3 = 0.103515625. The last case shows
  // that a time past 1 is held at 1.
  for (Case c : {Case{Ease::Linear, 0.25f, 0.25f}, Case{Ease::OutExpo, 0, 0},
                 Case{Ease::OutExpo, 0.5f, 1 - 1 / 32.f}, Case{Ease::OutExpo, 1, 1},
                 Case{Ease::SmootherStep, 0.5f, 0.5f}, Case{Ease::SmootherStep, 1, 1},
                 Case{Ease::SmootherStep, 0.25f, 0.103515625f}, Case{Ease::Linear, 2, 1}})
    EXPECT_FLOAT_EQ(applyEase(c.ease, c.t), c.want) << static_cast<int>(c.ease) << " at " << c.t;
}

TEST_F(TweenTest, CompletesExactlyOnceAtTheLastPoint) {
  auto& o = make("pawn");
  int done = 0;
  TweenHandle h =
      device.tweens().moveThrough(o, {{100, 0}, {100, 100}}, 1.f, Ease::OutExpo, [&] { ++done; });
  EXPECT_TRUE(h.running());
  runtime.advance(0.5);
  EXPECT_EQ(done, 0);
  // The total is now 1.1 seconds, just past the duration of 1.
  runtime.advance(0.6);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o.position(), (Vec2{100, 100}));
  EXPECT_FALSE(h.running());
  runtime.advance(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(device.tweens().runningCount(), 0u);
}

TEST_F(TweenTest, LinearPathIsPacedByArcLength) {
  auto& o = make("pawn");
  // 300 units then 100 units: half time is 200 units along, still on the first leg.
  device.tweens().moveThrough(o, {{300, 0}, {300, 100}}, 1.f, Ease::Linear);
  runtime.advance(0.5);
  EXPECT_NEAR(o.position().x, 200, 4);
  EXPECT_NEAR(o.position().y, 0, 1e-3);
  // At 0.9 of the time the pawn is 360 units along: 300 on the first leg and 60 on the second.
  runtime.advance(0.4);
  EXPECT_NEAR(o.position().x, 300, 1e-3);
  EXPECT_NEAR(o.position().y, 60, 4);
}

TEST_F(TweenTest, ByDurationFromSpeed) {
  auto& o = make("pawn");
  o.setPosition({0, 0});
  int done = 0;
  // 200 units at 100 units a second take 2 seconds, so it is unfinished at 1.9 and done at 2.1.
  device.tweens().moveThroughAtSpeed(o, {{0, 200}}, 100.f, Ease::Linear, [&] { ++done; });
  runtime.advance(1.9);
  EXPECT_EQ(done, 0);
  runtime.advance(0.2);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, NeverCompletesWhenObjectDestroyedMidway) {
  auto& o = make("pawn");
  int done = 0;
  device.tweens().moveThrough(o, {{100, 0}}, 1.f, Ease::Linear, [&] { ++done; });
  runtime.advance(0.5);
  o.destroy();
  runtime.advance(1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(device.tweens().runningCount(), 0u);
}

TEST_F(TweenTest, DestroyedInTheFinishingStepDoesNotComplete) {
  auto& o = make("pawn");
  int done = 0;
  // A tween without duration would complete in its first frame, so only the destruction can keep
  // done at 0.
  device.tweens().moveThrough(o, {{100, 0}}, 0.f, Ease::Linear, [&] { ++done; });
  o.destroy();  // before the frame: the object is gone at its first flush
  frame();
  EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, CancelStopsWhereItIs) {
  auto& o = make("pawn");
  int done = 0;
  TweenHandle h = device.tweens().moveThrough(o, {{100, 0}}, 1.f, Ease::Linear, [&] { ++done; });
  runtime.advance(0.5);
  // Cancelling neither jumps to the end point nor calls the completion.
  h.cancel();
  const Vec2 at = o.position();
  runtime.advance(1);
  EXPECT_EQ(o.position(), at);
  EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, ValueTweenReportsTheFinalValue) {
  std::vector<float> values;
  int done = 0;
  device.tweens().value(
      0, 10, 0.1f, Ease::SmootherStep, [&](float v) { values.push_back(v); }, [&] { ++done; });
  runtime.advance(0.5);
  ASSERT_FALSE(values.empty());
  // The last report must be exactly 10, even if no frame lands on 0.1 seconds.
  EXPECT_EQ(values.back(), 10.f);
  EXPECT_EQ(done, 1);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
}

TEST_F(TweenTest, ChainedTweenFromCompletionStartsNextFrame) {
  auto& o = make("pawn");
  int done = 0;
  // The completion starts a second tween on the same object while the tweens are being stepped.
  // Both lambdas hold o and done by reference, which works because the two outlive the advance()
  // below.
  device.tweens().moveThrough(o, {{10, 0}}, 0.1f, Ease::Linear, [&] {
    device.tweens().moveThrough(o, {{10, 10}}, 0.1f, Ease::Linear, [&] { ++done; });
  });
  runtime.advance(0.5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o.position(), (Vec2{10, 10}));
}

}  // namespace
}  // namespace zx::test
