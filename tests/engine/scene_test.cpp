/*
 * Covers the object tree: lookup by name, path and tag, sibling order, transforms through parents,
 * moving objects between parents, and reading components and visible text out of a tree. Positions
 * are local to the parent, so the transform tests compare a world value worked out by hand with
 * what the chain of parents gives.
 */
#include "engine_fixture.h"

namespace zx::test {
namespace {

using SceneTest = EngineTest;

TEST_F(SceneTest, FindsByNamePathAndTagIncludingInactive) {
  auto& board = make("Board");
  auto& squares = make("Squares", &board);
  auto& s3 = make("Square3", &squares);
  s3.setTag("Safe");
  squares.setActive(false);
  auto& other = make("Other");
  other.setTag("Safe");

  EXPECT_EQ(device.scene().find("Board"), &board);
  EXPECT_EQ(device.scene().find("Square3"), &s3);
  // A slash makes the name a path walked down from a root, while a bare name is searched for at
  // any depth. Both pass through the inactive Squares.
  EXPECT_EQ(device.scene().find("Board/Squares/Square3"), &s3);
  EXPECT_EQ(device.scene().find("Board/Square3"), nullptr);  // a path names direct children
  EXPECT_EQ(board.findChild("Squares/Square3"), &s3);
  EXPECT_EQ(board.findDescendant("Square3"), &s3);
  EXPECT_EQ(board.findChild(""), nullptr);
  EXPECT_EQ(device.scene().findWithTag("Safe"), &s3);
  EXPECT_EQ(device.scene().findAllWithTag("Safe").size(), 2u);
  EXPECT_EQ(device.scene().find("missing"), nullptr);
}

TEST_F(SceneTest, SiblingOrder) {
  auto& p = make("p");
  auto& a = make("a", &p);
  auto& b = make("b", &p);
  auto& c = make("c", &p);
  auto names = [&] {
    std::string s;
    for (size_t i = 0; i < p.childCount(); ++i) s += p.child(i)->name();
    return s;
  };
  EXPECT_EQ(names(), "abc");
  a.setAsLastSibling();
  EXPECT_EQ(names(), "bca");
  a.setAsFirstSibling();
  EXPECT_EQ(names(), "abc");
  // The index is the place after the move: c leaves "ab" and goes in at 1, which gives "acb".
  c.setSiblingIndex(1);
  EXPECT_EQ(names(), "acb");
  EXPECT_EQ(b.siblingIndex(), 2);
  // A negative index is clamped to the front and not counted from the end.
  b.setSiblingIndex(-5);
  EXPECT_EQ(names(), "bac");
}

TEST_F(SceneTest, WorldTransformFollowsParents) {
  auto& p = make("p");
  p.setPosition({100, 50});
  p.setScale({2, 2});
  p.setRotation(90);
  auto& c = make("c", &p);
  c.setPosition({10, 0});
  // Scale, then rotation, then offset: (10, 0) doubles to (20, 0), turns by 90 degrees to (0, 20)
  // and moves by (100, 50) to (100, 70).
  const Vec2 w = c.worldPosition();
  EXPECT_NEAR(w.x, 100, 1e-3);
  EXPECT_NEAR(w.y, 70, 1e-3);
  EXPECT_EQ(c.worldScale(), (Vec2{2, 2}));
  EXPECT_FLOAT_EQ(c.worldRotation(), 90);
  // This is the parent's own world position, so the local position must come out as zero.
  c.setWorldPosition({100, 50});
  EXPECT_NEAR(c.position().x, 0, 1e-4);
  EXPECT_NEAR(c.position().y, 0, 1e-4);
}

// A rotated child under a stretched parent: the point must go through the parent's stretch
// after the child's rotation, the way the renderer places it.
TEST_F(SceneTest, NestedTransformsComposeLikeMatrices) {
  auto& g = make("g");
  g.setScale({2, 1});
  auto& p = make("p", &g);
  p.setRotation(90);
  auto& c = make("c", &p);
  c.setPosition({10, 0});  // rotated to (0, 10) in g's space, then stretched in x only
  EXPECT_NEAR(c.worldPosition().x, 0, 1e-4);
  EXPECT_NEAR(c.worldPosition().y, 10, 1e-4);
  // Undoes g's stretch and then p's rotation, which gives c's local position (10, 0) again.
  const Vec2 back = c.worldToParent(c.worldPosition());
  EXPECT_NEAR(back.x, 10, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(SceneTest, ReparentKeepingWorldPosition) {
  auto& p = make("p");
  p.setPosition({100, 0});
  p.setScale({2, 1});
  auto& c = make("c");
  c.setPosition({50, 30});
  // The local position is worked out anew: x becomes (50 - 100) / 2 = -25 and y stays 30, so the
  // object does not move on screen.
  c.setParent(&p, /*keepWorldPosition=*/true);
  EXPECT_EQ(c.parent(), &p);
  EXPECT_NEAR(c.worldPosition().x, 50, 1e-4);
  EXPECT_NEAR(c.worldPosition().y, 30, 1e-4);
  EXPECT_EQ(device.scene().rootCount(), 1u);
  c.setParent(nullptr);
  EXPECT_EQ(device.scene().rootCount(), 2u);
  // Cycles are refused.
  c.setParent(&p);
  // c is already a child of p, so this would close a loop and make walks up or down the tree
  // endless. p stays a root.
  p.setParent(&c);
  EXPECT_EQ(p.parent(), nullptr);
}

TEST_F(SceneTest, ReparentUnderInactiveParentDisables) {
  auto& off = make("off");
  off.setActive(false);
  auto& o = make("o");
  o.add<Recorder>(log, "r");
  o.setParent(&off);
  EXPECT_FALSE(o.activeInHierarchy());
  // The object's own switch is untouched; it is off because of its parent, and the component gets
  // its disable hook at once.
  EXPECT_TRUE(o.activeSelf());
  EXPECT_EQ(log, (Log{"r:create", "r:enable", "r:disable"}));
}

TEST_F(SceneTest, GetComponentsInChildren) {
  auto& p = make("p");
  auto& t1 = p.add<Text>();
  auto& c = make("c", &p);
  auto& t2 = c.add<Text>();
  c.setActive(false);
  EXPECT_EQ(p.get<Text>(), &t1);
  EXPECT_EQ(p.get<Image>(), nullptr);
  // Without the flag, components on inactive objects are left out, so c's text is missing here.
  EXPECT_EQ(p.getAllInChildren<Text>().size(), 1u);
  EXPECT_EQ(p.getAllInChildren<Text>(true).size(), 2u);
  EXPECT_EQ(c.getInChildren<Text>(true), &t2);
}

TEST_F(SceneTest, VisibleTextsSkipHiddenAndEmpty) {
  auto& panel = make("Panel");
  make("Title", &panel).add<Text>().text = "Welcome";
  auto& hidden = make("Hidden", &panel);
  hidden.add<Text>().text = "secret";
  hidden.setActive(false);
  make("Blank", &panel).add<Text>();
  auto& faded = make("Faded", &panel).add<Text>();
  faded.text = "ghost";
  // Fully transparent text counts as not visible, like text that is empty or on an inactive
  // object.
  faded.color.a = 0;
  EXPECT_EQ(headless::visibleTexts(device.scene()), (std::vector<std::string>{"Welcome"}));
  const std::string dump = headless::describeScene(device.scene());
  // The two leading spaces are the indent of one level below the root.
  EXPECT_NE(dump.find("  Hidden [inactive]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Welcome\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace zx::test
