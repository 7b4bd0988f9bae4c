// Taps in window pixels reach the topmost widget under them in reference space, whatever the
// window's size; text fields and the back key behave like a phone's.
#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "engine/sdl/draw_list.h"
#include "engine/sdl/input_router.h"
#include "engine/sdl/view_mapping.h"
#include "platform/engine.h"

namespace zx::sdl {
namespace {

// Checks the path from a window pixel to a pressed widget: a scene is laid out, a draw list is
// built from it, and InputRouter tests pointer events against that list through a ViewMapping.
// Board owns the headless runtime, the list and the names of pressed buttons, so a test reads a
// tap's outcome from `pressed`. The list shows the scene as of the last build(), so tests build
// before the first tap and again once objects are hidden or scrolled. Positions are centres, with
// the origin mid-screen and y pointing up.
struct Board {
  // Must stay declared before `device`, whose initialiser calls add() on it; members are
  // initialised in declaration order.
  headless::Runtime runtime{1.f / 30};
  EngineDevice& device = runtime.add({.name = "tap", .dataDir = "", .seed = 1});
  std::vector<std::string> pressed;
  DrawList list;

  SceneObject& button(SceneObject* parent, const std::string& name, Vec2 at, Vec2 size) {
    SceneObject& o = parent ? parent->createChild(name) : device.scene().create(name);
    o.setPosition(at);
    o.setSize(size);
    o.add<Image>();
    // Captures `name` by value because callers pass temporaries, and `this`, so the Board must
    // stay in place while its buttons can be clicked.
    o.add<Button>().addClickHandler([this, name] { pressed.push_back(name); });
    return o;
  }
  SceneObject& picture(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size,
                       PictureRef pic) {
    SceneObject& o = parent.createChild(name);
    o.setPosition(at);
    o.setSize(size);
    o.add<Image>().picture = std::move(pic);
    return o;
  }
  void build() { list.build(device.scene()); }
};

// 8 x 8 pixels: opaque except a transparent 4 x 4 hole in the middle (a ring).
PictureRef ring() {
  std::vector<uint32_t> px(64, 0xffffffffu);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) px[y * 8 + x] = 0xffffff00u;
  // Stretched over 200 x 200 units, each pixel covers 25, so the hole reaches 50 units either way
  // from the centre.
  return std::make_shared<const Picture>("ring", 8, 8, std::move(px));
}

class TapAtWindowSize : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TapAtWindowSize, PressesTheTopmostButtonAndNotTheOneBehindIt) {
  Board b;
  SceneObject& canvas = b.device.scene().create("Canvas");
  canvas.setSize({1080, 1920});
  b.button(&canvas, "Back", {0, 0}, {600, 600});
  b.button(&canvas, "Front", {100, 100}, {200, 200});
  SceneObject& covered = b.button(&canvas, "Covered", {-300, -600}, {200, 200});
  // Has no click handler and no picture, just a translucent tint, yet it must still block the
  // button below.
  b.picture(canvas, "Cover", {-300, -600}, {260, 260}, nullptr).get<Image>()->tint =
      Color::rgb(0x000000, 0.8f);
  SceneObject& ringed = b.button(&canvas, "Ringed", {300, -600}, {200, 200});
  b.picture(canvas, "Ring", {300, -600}, {200, 200}, ring());
  SceneObject& scaled = b.button(&canvas, "Scaled", {-300, 600}, {100, 100});
  scaled.setScale({2, 2});
  b.build();

  const auto [w, h] = GetParam();
  const ViewMapping mapping(w, h);
  InputRouter input(b.device);
  DeviceScope scope(b.device);
  // Takes reference coordinates, converts them to this window's pixels, and returns the first
  // button pressed or "-". Clearing first keeps an earlier press from answering for this tap.
  auto tapAt = [&](Vec2 ref) {
    b.pressed.clear();
    input.tap(mapping.toPixels(ref), b.list, mapping);
    return b.pressed.empty() ? std::string("-") : b.pressed.front();
  };
  EXPECT_EQ(tapAt({100, 100}), "Front");
  EXPECT_EQ(tapAt({190, 190}), "Front") << "near the front button's corner";
  EXPECT_EQ(tapAt({-200, -200}), "Back") << "only the back button is there";
  EXPECT_EQ(tapAt({-300, -600}), "-") << "an image covers the button";
  EXPECT_EQ(tapAt({300, -600}), "Ringed") << "through the ring's transparent hole";
  // 90 units above the ring's centre, in its outermost pixel row (75 to 100).
  EXPECT_EQ(tapAt({300, -510}), "-") << "the ring's opaque edge covers the button";
  // Scaling by 2 widens the half-size from 50 to 100, so x runs from -400 to -200; unscaled it
  // would end at -350 and miss.
  EXPECT_EQ(tapAt({-390, 690}), "Scaled") << "inside the scaled-up rectangle";
  EXPECT_EQ(tapAt({500, 900}), "-");
  (void)covered, (void)ringed;

  // A front button that cannot be pressed still covers the one behind.
  b.device.scene().find("Front")->get<Button>()->interactable = false;
  EXPECT_EQ(tapAt({100, 100}), "-");
  b.device.scene().find("Front")->setActive(false);
  b.build();
  EXPECT_EQ(tapAt({100, 100}), "Back") << "an inactive button is not there at all";
}

// Portrait, landscape (wide letterbox), tiny, and high-density sizes.
INSTANTIATE_TEST_SUITE_P(Windows, TapAtWindowSize,
                         ::testing::Values(std::pair{1080, 1920}, std::pair{1600, 900},
                                           std::pair{360, 700}, std::pair{2160, 3840}),
                         [](const auto& info) {
                           // Joined with "x" because GoogleTest accepts just letters, digits and
                           // underscores in these names.
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

TEST(TapAtWindowSize, TheLetterboxAnswersNoTapAndADragIsNoTap) {
  Board b;
  b.button(nullptr, "Wide", {0, 0}, {1080, 1920});
  b.build();
  const ViewMapping mapping(1600, 900);  // bars left and right
  InputRouter input(b.device);
  DeviceScope scope(b.device);
  // The 1080 x 1920 area scales by 900 / 1920 to about 506 pixels wide, starting near x = 547, so
  // x = 20 is in the left bar.
  EXPECT_FALSE(input.tap({20, 450}, b.list, mapping));
  EXPECT_TRUE(input.tap({800, 450}, b.list, mapping));
  input.pointerDown({800, 450}, b.list, mapping);
  // The release point is still on the button, so it is the 200 pixel travel that rules out a
  // press.
  EXPECT_FALSE(input.pointerUp({800, 650}, b.list, mapping))
      << "released far from where it went down";
}

SDL_Event key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}
SDL_Event typed(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event's text buffer has a fixed size; snprintf cuts longer input and always terminates it.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

TEST(TextField, TypesWithinTheLimitErasesWholeCharactersAndTheBackKeyFirstClosesTheKeyboard) {
  Board b;
  SceneObject& o = b.device.scene().create("Name");
  o.setSize({600, 100});
  auto& field = o.add<TextInput>();
  field.characterLimit = 6;
  std::string ended;
  field.addEndEditHandler([&](const std::string& t) { ended = t; });
  b.build();
  const ViewMapping mapping;
  InputRouter input(b.device);
  DeviceScope scope(b.device);
  ASSERT_TRUE(input.tap(mapping.toPixels({0, 0}), b.list, mapping));
  ASSERT_EQ(input.editing(), &field);
  input.handle(typed("ab"), b.list, mapping);
  input.handle(typed("\xC3\xA9"), b.list, mapping);    // é, two bytes
  // The limit counts bytes: the field holds 4, "cd" makes 6, and the two-byte é is dropped whole.
  input.handle(typed("cd\xC3\xA9"), b.list, mapping);  // would end inside the last character
  // Split in two literals because c and d are hex digits and would be read as part of the \xA9
  // escape.
  EXPECT_EQ(field.text,
            "ab\xC3\xA9"
            "cd");
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  // The three presses remove d, c and then both bytes of é.
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  EXPECT_EQ(field.text, "ab");
  // The list is told which field is being edited, and the caret appears in its text at the next
  // build.
  b.list.setEditing(input.editing(), true);
  b.build();
  ASSERT_NE(b.list.findText("Name"), nullptr);
  EXPECT_EQ(*b.list.findText("Name")->text, "ab|") << "the caret shows while editing";
  input.handle(key(SDLK_ESCAPE), b.list, mapping);
  EXPECT_EQ(input.editing(), nullptr);
  EXPECT_EQ(ended, "ab");
  EXPECT_FALSE(headless::systemOf(b.device).quitRequested)
      << "the first back only closes the keyboard";
  // With no field being edited any more, the same kind of key now asks to quit.
  input.handle(key(SDLK_AC_BACK), b.list, mapping);
  EXPECT_TRUE(headless::systemOf(b.device).quitRequested);
}

TEST(ScrollList, DraggingScrollsWithinItsContentAndKeepsChildrenInsideItsRectangle) {
  Board b;
  SceneObject& list = b.device.scene().create("List");
  list.setSize({400, 300});
  auto& scroll = list.add<ScrollList>();
  scroll.spacing = 0;
  for (int i = 0; i < 5; ++i) b.button(&list, "Row" + std::to_string(i), {0, 0}, {400, 100});
  b.build();
  // The list spans y from -150 to 150, so a 100 high row at the top is centred on 150 - 50 = 100.
  EXPECT_NEAR(b.list.items()[0].center().y, 100, 0.01f) << "first row at the top edge";
  EXPECT_NEAR(b.list.items()[1].center().y, 0, 0.01f);
  const ViewMapping mapping;
  InputRouter input(b.device);
  DeviceScope scope(b.device);
  input.pointerDown(mapping.toPixels({0, -100}), b.list, mapping);
  input.pointerMove(mapping.toPixels({0, 400}), b.list, mapping);  // far past the end
  // The release reports the gesture as handled although no button is pressed.
  EXPECT_TRUE(input.pointerUp(mapping.toPixels({0, 400}), b.list, mapping));
  // The 500 unit drag is clamped to the content that does not fit: 5 x 100 - 300 = 200.
  EXPECT_FLOAT_EQ(scroll.scrollOffset, 200) << "five rows of 100 in a 300 high list";
  EXPECT_TRUE(b.pressed.empty()) << "a drag presses nothing";
  b.build();
  // Row 0 is now above the list: a tap there reaches nothing.
  b.pressed.clear();
  // Row1 has moved from 0 to 200 and lies under this point, but the list ends at 150, so the part
  // outside takes no tap.
  input.tap(mapping.toPixels({0, 200}), b.list, mapping);
  EXPECT_TRUE(b.pressed.empty());
  // Row4 started at 100 - 4 x 100 = -300, and the offset of 200 lifts it to -100.
  input.tap(mapping.toPixels({0, -100}), b.list, mapping);
  ASSERT_EQ(b.pressed.size(), 1u);
  EXPECT_EQ(b.pressed[0], "Row4");
}

}  // namespace
}  // namespace zx::sdl
