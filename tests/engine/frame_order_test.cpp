/*
 * Pins the order of the stages inside one device frame by letting each stage write a word to a
 * shared log. It also checks that objects made early in a frame join its later stages, and that
 * the object trees of two devices stay apart.
 */
#include "engine_fixture.h"

namespace zx::test {
namespace {

using FrameOrderTest = EngineTest;

struct Marker : Component {
  Log* log;
  explicit Marker(Log* l) : log(l) {}
  void onUpdate(float) override { log->push_back("update"); }
};

TEST_F(FrameOrderTest, StepsRunInOrder) {
  device.screens().registerScreen("Next", [this](Device&) { log.push_back("screen"); });
  auto& o = make("o");
  o.keepAcrossScreens();
  o.add<Marker>(&log);
  auto& a = o.add<TriggerArea2D>();
  auto& b = make("b").add<TriggerArea2D>();
  b.object().keepAcrossScreens();
  // Far enough away that the first frame sees no overlap; the enter event has to come from the
  // move below.
  b.object().setPosition({500, 0});
  a.addEnterHandler([this](TriggerArea2D&) { log.push_back("trigger"); });
  frame();  // starts done, nothing overlapping
  log.clear();

  device.post([this] { log.push_back("posted"); });
  device.scheduler().after(0, [this] { log.push_back("call"); });
  device.tweens().value(0, 1, 0, Ease::Linear, [this](float) { log.push_back("tween"); });
  // A zero-length move lands on a during the tween stage. The trigger firing in this same frame
  // shows that overlaps are tested after tweens.
  device.tweens().moveThrough(b.object(), {{0, 0}}, 0, Ease::Linear);
  // Asks for the screen before the frame, yet its builder logs last: the change waits for the end
  // of the frame.
  device.screens().load("Next");
  frame();
  EXPECT_EQ(log, (Log{"posted", "update", "call", "tween", "trigger", "screen"}));
}

TEST_F(FrameOrderTest, ObjectsMadeByAPostedCallbackUpdateInTheSameFrame) {
  device.post([this] { make("late").add<Marker>(&log); });
  frame();
  EXPECT_EQ(log, (Log{"update"}));
}

TEST_F(FrameOrderTest, ObjectsOfOtherDevicesCannotBeParents) {
  auto& other = runtime.add(config("two"));
  auto& foreign = other.scene().create("foreign");
  auto& mine = make("mine");
  // The foreign parent is refused without an error, and mine stays a root.
  mine.setParent(&foreign);
  EXPECT_EQ(mine.parent(), nullptr);
  EXPECT_EQ(device.scene().create("x", &foreign).parent(), nullptr);
}

}  // namespace
}  // namespace zx::test
