// An animator's speed: state time and the end callback follow it, also when it changes midway.
#include <gtest/gtest.h>

#include "engine/headless/headless.h"

namespace zx {
namespace {

TEST(AnimatorSpeed, StateTimeAndTheEndFollowTheSpeed) {
  headless::Runtime runtime(1.f / 100);
  EngineDevice& device = runtime.add({.name = "d", .dataDir = "", .seed = 1});
  DeviceScope scope(device);
  auto& anim = device.scene().create("o").add<Animator>();
  anim.addState({"glow", 1.0f, {}, false});
  int ends = 0;
  anim.setSpeed(0.25f);
  anim.play("glow", [&] { ++ends; });
  runtime.advance(2.0);
  EXPECT_NEAR(anim.stateTime(), 0.5f, 0.02f);
  EXPECT_EQ(ends, 0);
  anim.setSpeed(1.0f);  // half left, now at full pace: 0.5 s more
  runtime.advance(0.45);
  EXPECT_EQ(ends, 0);
  runtime.advance(0.1);
  EXPECT_EQ(ends, 1);
  anim.play("glow", [&] { ++ends; });
  anim.setSpeed(0);
  runtime.advance(5);
  EXPECT_EQ(ends, 1) << "speed 0 holds the state";
  EXPECT_NEAR(anim.stateTime(), 0, 0.02f);
}

}  // namespace
}  // namespace zx
