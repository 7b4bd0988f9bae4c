// The renderer draws what the scene says, in sibling order, with radial fill, rotation and
// animation frames; texts fit their boxes; a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/sdl/fonts.h"
#include "engine/sdl/text_cache.h"
#include "game/session/game_manager.h"
#include "tests/ui/ui_fixture.h"

// Counting replacements of the global allocation functions, on malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Renders small scenes off-screen and reads single pixels back, measures text sprites, and counts
// heap allocations during one frame. Stage bundles a device with a renderer and speaks in
// reference units, measured from the centre with y up, so that tests need no pixel arithmetic.
// Counting works by replacing the program's global operator new, which counts while this flag is
// up. The flag has to be down again before a test's own checks run, since those may allocate too.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Array new ends up here too, as the standard library's version calls this one.
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure, so at least one byte is asked for.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zx::sdl {
namespace {

// The order of the members matters: device is a reference obtained from runtime, so runtime has to
// be built first.
struct Stage {
  headless::Runtime runtime{1.f / 30};
  EngineDevice& device = runtime.add({.name = "stage", .dataDir = "", .seed = 1});
  OffscreenRenderer off{540, 960};  // half the reference size: one reference unit is half a pixel

  // Without a parent the object goes to the root of the scene, and later objects are drawn over
  // earlier ones.
  SceneObject& rect(const std::string& name, Vec2 at, Vec2 size, uint32_t rgb,
                    SceneObject* parent = nullptr) {
    SceneObject& o = parent ? parent->createChild(name) : device.scene().create(name);
    o.setPosition(at);
    o.setSize(size);
    o.add<Image>().tint = Color::rgb(rgb);
    return o;
  }
  uint32_t at(Vec2 ref) {
    // For example, {50, 0} lies 25 pixels right of the middle of the 540x960 picture, at 295,480.
    const Vec2 p = off.mapping().toPixels(ref);
    return off.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  void render() { off.render(device.scene()); }
};

TEST(Renderer, DrawsSiblingsInOrderAndFollowsAMoveToTheFront) {
  Stage s;
  SceneObject& canvas = s.rect("Canvas", {0, 0}, {1080, 1920}, 0x000000);
  s.rect("Red", {0, 0}, {300, 300}, 0xff0000, &canvas);
  SceneObject& blue = s.rect("Blue", {100, 0}, {300, 300}, 0x0000ff, &canvas);
  s.render();
  // Red spans x from -150 to 150 and blue from -50 to 250. 50 lies in both and shows the order;
  // -100 lies in red alone.
  EXPECT_EQ(s.at({50, 0}), 0x0000ffu);
  EXPECT_EQ(s.at({-100, 0}), 0xff0000u);
  // First among the siblings means drawn first, so blue is now behind red.
  blue.setAsFirstSibling();
  s.render();
  EXPECT_EQ(s.at({50, 0}), 0xff0000u);
  blue.setActive(false);
  s.render();
  // 200 was covered by blue alone, so hiding blue leaves the black canvas.
  EXPECT_EQ(s.at({200, 0}), 0x000000u);
}

TEST(Renderer, RadialFillSweepsClockwiseFromTheTop) {
  Stage s;
  s.rect("Back", {0, 0}, {1080, 1920}, 0x000000);
  SceneObject& ring = s.rect("Fill", {0, 0}, {400, 400}, 0xffffff);
  auto* image = ring.get<Image>();
  image->radialFill = true;
  // A quarter turn from twelve o'clock to three, which is the top right corner.
  image->fillAmount = 0.25f;
  s.render();
  EXPECT_EQ(s.at({100, 100}), 0xffffffu) << "top right: the first quarter";
  EXPECT_EQ(s.at({-100, 100}), 0x000000u) << "top left comes last";
  EXPECT_EQ(s.at({100, -100}), 0x000000u);
  // Three quarters leave just the top left corner empty.
  image->fillAmount = 0.75f;
  s.render();
  EXPECT_EQ(s.at({-100, -100}), 0xffffffu);
  EXPECT_EQ(s.at({-100, 100}), 0x000000u);
}

TEST(Renderer, RotatesWithTheParentAndScalesWithIt) {
  Stage s;
  s.rect("Back", {0, 0}, {1080, 1920}, 0x000000);
  SceneObject& arm = s.device.scene().create("Arm");
  arm.setRotation(90);
  arm.setScale({2, 2});
  // 200x20 becomes 400x40 and is turned upright, so it reaches 200 up and down but 20 to each
  // side. 180 is inside one way and outside the other.
  s.rect("Bar", {0, 0}, {200, 20}, 0x00ff00, &arm);
  s.render();
  EXPECT_EQ(s.at({0, 180}), 0x00ff00u) << "the bar stands upright, twice as long";
  EXPECT_EQ(s.at({180, 0}), 0x000000u);
}

TEST(Renderer, ShowsTheAnimatorsFrameForTheTimeTheStateHasPlayed) {
  Stage s;
  SceneObject& o = s.device.scene().create("Dice");
  auto& image = o.add<Image>();
  auto solid = [](uint32_t rgba) {
    return std::make_shared<const Picture>("p", 2, 2, std::vector<uint32_t>(4, rgba));
  };
  // Black, so a renderer that ignored the animator would show neither red nor green.
  image.picture = solid(0x000000ffu);
  auto& anim = o.add<Animator>();
  anim.addState({"Roll", 1.0f, {solid(0xff0000ffu), solid(0x00ff00ffu)}, false});
  {
    DeviceScope scope(s.device);
    anim.play("Roll");
  }
  // Two frames share one second. 0.25 s falls in the first half, and 0.5 s more makes 0.75 s, in
  // the second.
  s.runtime.advance(0.25);
  s.render();
  EXPECT_EQ(s.at({0, 0}), 0xff0000u);
  s.runtime.advance(0.5);
  s.render();
  EXPECT_EQ(s.at({0, 0}), 0x00ff00u);
}

TEST(TextFit, AWordTooWideForItsBoxIsSetSmallerInsteadOfBrokenInTwo) {
  Stage s;
  TextStyle style;
  style.pixelSize = 100;
  style.bold = true;
  style.boxWidth = 300;
  style.boxHeight = 300;
  const TextSprite one = s.off.renderer().texts().get("FINISHED", style);
  ASSERT_NE(one.texture, nullptr);
  EXPECT_LE(one.width, 300);
  EXPECT_LT(one.height, 100) << "one line of a smaller size, not two lines";
  // Without wrapping there is no second line to escape to, so a text that is too wide has to
  // shrink.
  style.wrap = false;
  style.boxWidth = 200;
  const TextSprite line = s.off.renderer().texts().get("15 000 000", style);
  EXPECT_LE(line.width, 200);
  style.wrap = true;
  style.boxWidth = 900;
  const TextSprite two = s.off.renderer().texts().get("Do you want to leave the game?", style);
  EXPECT_GT(two.height, 150) << "a sentence still wraps at spaces";
  // A size of 0 means that there is no box to fit.
  style.boxWidth = style.boxHeight = 0;
  const TextSprite loose = s.off.renderer().texts().get("FINISHED", style);
  EXPECT_GT(loose.width, 400) << "no box: the text keeps its size";
  EXPECT_LT(loose.height, 150) << "and its one line";
}

TEST(SteadyFrame, DrawingAnUnchangedMatchFrameAllocatesNothing) {
  uitest::UiDevice ui;
  ui.open("GameScene", 3);
  ui.play(5);
  // What is made on first use is made in these rounds, so the counted frame measures the steady
  // state.
  for (int i = 0; i < 3; ++i) ui.offscreen().render(ui.device().scene());
  allocations = 0;
  counting = true;
  ui.offscreen().render(ui.device().scene());
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  // An empty frame would allocate nothing either; this shows that there was something to draw.
  EXPECT_GT(ui.list().items().size(), 40u);
}

}  // namespace
}  // namespace zx::sdl
