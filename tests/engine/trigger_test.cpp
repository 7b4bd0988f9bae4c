/*
 * Checks when overlapping trigger areas report each other. The fixture's area() builds an object
 * with a box centred on its position and a handler that logs "self>other", so one meeting of two
 * areas adds two lines to log, one from each side. Moves made between frames are noticed in the
 * next frame(), which is why each change is followed by one.
 */
#include "engine_fixture.h"

namespace zx::test {
namespace {

class TriggerTest : public EngineTest {
 protected:
  // The handler captures name as a pointer, so the characters must outlive the area; the tests
  // pass string literals.
  TriggerArea2D& area(const char* name, Vec2 at, Vec2 size = {10, 10}) {
    auto& o = make(name);
    o.setPosition(at);
    auto& a = o.add<TriggerArea2D>();
    a.size = size;
    a.addEnterHandler([this, name](TriggerArea2D& other) {
      log.push_back(std::string(name) + ">" + other.object().name());
    });
    return a;
  }
};

TEST_F(TriggerTest, EnterReportedOncePerEntry) {
  auto& a = area("a", {0, 0});
  area("b", {100, 0});
  frame();
  EXPECT_TRUE(log.empty());
  // The box of a now spans 90..100 and b spans 95..105. They overlap for three frames but enter
  // once.
  a.object().setPosition({95, 0});
  frame(3);
  EXPECT_EQ(log, (Log{"a>b", "b>a"}));
  a.object().setPosition({0, 0});  // leaves
  frame();
  a.object().setPosition({98, 2});  // enters again
  frame();
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(TriggerTest, BoxesUseWorldScaleAndPosition) {
  auto& parent = make("parent");
  parent.setScale({3, 3});
  auto& a = area("a", {0, 0});
  a.object().setParent(&parent);
  a.object().setPosition({12, 0});  // world x 36, half width 15
  area("b", {50, 0});               // spans 45..55
  // With the parent's scale a spans 21..51 and reaches b at 45. Scaling only the size would end a
  // at 27, and scaling only the position at 41, both short of b.
  frame();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TriggerTest, TouchingEdgesDoNotCount) {
  area("a", {0, 0});
  // The right edge of a and the left edge of b both lie at x 5.
  area("b", {10, 0});
  frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerTest, InactiveOrDestroyedAreasStopBeingTracked) {
  auto& a = area("a", {0, 0});
  auto& b = area("b", {5, 0});
  frame();
  EXPECT_EQ(log.size(), 2u);
  b.object().setActive(false);
  frame();
  b.object().setActive(true);
  frame();
  EXPECT_EQ(log.size(), 4u);  // reactivated while overlapping: a new entry
  b.object().destroy();
  frame();
  // The box of c, -3..7, would also meet the old box of b, 0..10, so the lack of a "b>c" line
  // shows that b is gone.
  area("c", {2, 0});
  frame(2);
  EXPECT_EQ(log, (Log{"a>b", "b>a", "a>b", "b>a", "a>c", "c>a"}));
  (void)a;
}

TEST_F(TriggerTest, TweenMovingIntoAreaReportsInTheSameFrame) {
  auto& a = area("a", {0, 0});
  area("b", {100, 0});
  // With no duration the move ends within one frame, and the log shows that areas are compared
  // after tweens have moved objects.
  device.tweens().moveThrough(a.object(), {{100, 0}}, 0.f, Ease::Linear);
  frame();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TriggerTest, HandlerDestroyingItsPartnerIsSafe) {
  auto& a = make("a").add<TriggerArea2D>();
  auto& b = make("b").add<TriggerArea2D>();
  int bEntered = 0;
  // The handler of a runs first and destroys b, so b's own handler must be skipped although the
  // pair did overlap.
  a.addEnterHandler([](TriggerArea2D& other) { other.object().destroy(); });
  b.addEnterHandler([&](TriggerArea2D&) { ++bEntered; });
  frame(2);
  EXPECT_EQ(bEntered, 0);
  EXPECT_EQ(device.scene().find("b"), nullptr);
  EXPECT_EQ(device.triggerAreaCount(), 1u);
}

// An onDestroy that adds an area to its dying object must not leave the area registered.
TEST_F(TriggerTest, AreaAddedWhileDyingIsNotKept) {
  struct Late : Component {
    void onDestroy() override { object().add<TriggerArea2D>(); }
  };
  auto& o = make("o");
  o.add<Late>();
  area("b", {0, 0});
  o.destroy();
  frame(2);
  EXPECT_EQ(device.triggerAreaCount(), 1u);
}

}  // namespace
}  // namespace zx::test
