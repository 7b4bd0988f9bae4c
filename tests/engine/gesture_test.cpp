// Taps in reference space reach the topmost widget the draw list shows under them, through the
// alpha of pictures, whatever the window they came from; drags scroll lists; a tap on a text
// field opens the platform's keyboard. No window is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/view/gesture_router.h"
#include "engine/view/view_mapping.h"
#include "tests/support/tap_board.h"

namespace zx::testing {
namespace {

// The parameter is the window's width and height in pixels. The expected answers are the same for
// each size, because the taps are given in reference units.
class TapAtWindowSize : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TapAtWindowSize, PressesTheTopmostButtonAndNotTheOneBehindIt) {
  TapBoard b;
  SceneObject& canvas = b.device.scene().create("Canvas");
  canvas.setSize({1080, 1920});
  b.button(&canvas, "Back", {0, 0}, {600, 600});
  b.button(&canvas, "Front", {100, 100}, {200, 200});
  SceneObject& covered = b.button(&canvas, "Covered", {-300, -600}, {200, 200});
  // A null picture has no alpha to look through, so the whole 260 by 260 rectangle blocks the 200
  // by 200 button under it, even at a tint alpha of 0.8.
  b.picture(canvas, "Cover", {-300, -600}, {260, 260}, nullptr).get<Image>()->tint =
      Color::rgb(0x000000, 0.8f);
  SceneObject& ringed = b.button(&canvas, "Ringed", {300, -600}, {200, 200});
  b.picture(canvas, "Ring", {300, -600}, {200, 200}, ringPicture());
  SceneObject& scaled = b.button(&canvas, "Scaled", {-300, 600}, {100, 100});
  // The rectangle grows from 100 to 200 units a side about (-300, 600), so it spans x from -400 to
  // -200 and y from 500 to 700. The tap at (-390, 690) would miss the unscaled one.
  scaled.setScale({2, 2});
  b.build();

  const auto [w, h] = GetParam();
  const view::ViewMapping mapping(w, h);
  view::GestureRouter input(b.device);
  DeviceScope scope(b.device);
  auto tapAt = [&](Vec2 ref) {  // at the window pixel that shows `ref`
    b.pressed.clear();
    // Going to pixels and back puts the window size into the test: an error in either direction of
    // the mapping would move the tap off its widget.
    input.tap(mapping.toReference(mapping.toPixels(ref)), b.list);
    return b.pressed.empty() ? std::string("-") : b.pressed.front();
  };
  EXPECT_EQ(tapAt({100, 100}), "Front");
  EXPECT_EQ(tapAt({190, 190}), "Front") << "near the front button's corner";
  EXPECT_EQ(tapAt({-200, -200}), "Back") << "only the back button is there";
  EXPECT_EQ(tapAt({-300, -600}), "-") << "an image covers the button";
  EXPECT_EQ(tapAt({300, -600}), "Ringed") << "through the ring's transparent hole";
  // 90 units from the centre is still inside the button's half height of 100, so it is the
  // picture's opaque part that stops the tap.
  EXPECT_EQ(tapAt({300, -510}), "-") << "the ring's opaque edge covers the button";
  EXPECT_EQ(tapAt({-390, 690}), "Scaled") << "inside the scaled-up rectangle";
  // Inside the canvas, which reaches 540 by 960 from its centre, but the canvas alone does not
  // take a tap.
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
                                           std::pair{360, 700}, std::pair{2160, 3840}));

TEST(TapAtWindowSize, TheLetterboxAnswersNoTapAndADragIsNoTap) {
  TapBoard b;
  // At 900 pixels high, a 1080 by 1920 area is about 506 wide and leaves bars of about 547 on each
  // side. Pixel x = 20 maps to about -1664, still on this button, so the refusal comes from the
  // bar and not from a missing widget.
  b.button(nullptr, "Wide", {0, 0}, {4000, 1920});  // reaches under the bars
  b.build();
  const view::ViewMapping mapping(1600, 900);  // bars left and right
  view::GestureRouter input(b.device);
  DeviceScope scope(b.device);
  auto at = [&](Vec2 pixel) { return mapping.toReference(pixel); };
  EXPECT_FALSE(input.tap(at({20, 450}), b.list));
  EXPECT_TRUE(input.tap(at({800, 450}), b.list));
  input.pointerDown(at({800, 450}), b.list);
  // 200 pixels are about 427 reference units, still within the button's half height of 960. The
  // distance moved is what makes this no tap.
  EXPECT_FALSE(input.pointerUp(at({800, 650}), b.list)) << "released far from where it went down";
}

TEST(ScrollList, DraggingScrollsWithinItsContentAndKeepsChildrenInsideItsRectangle) {
  TapBoard b;
  SceneObject& list = b.device.scene().create("List");
  list.setSize({400, 300});
  auto& scroll = list.add<ScrollList>();
  scroll.spacing = 0;
  // The rows all start at (0, 0); building the list lets the ScrollList stack them. The list spans
  // y from -150 to 150, which puts the first row's centre at 100 and the next at 0.
  for (int i = 0; i < 5; ++i) b.button(&list, "Row" + std::to_string(i), {0, 0}, {400, 100});
  b.build();
  EXPECT_NEAR(b.list.items()[0].center().y, 100, 0.01f) << "first row at the top edge";
  EXPECT_NEAR(b.list.items()[1].center().y, 0, 0.01f);
  view::GestureRouter input(b.device);
  DeviceScope scope(b.device);
  input.pointerDown({0, -100}, b.list);
  // The move takes no draw list: the drag stays with the list found at pointer down. It asks for
  // 500 units, but 500 of content in 300 of height can scroll by 200 at most.
  input.pointerMove({0, 400});  // far past the end
  EXPECT_TRUE(input.pointerUp({0, 400}, b.list));
  EXPECT_FLOAT_EQ(scroll.scrollOffset, 200) << "five rows of 100 in a 300 high list";
  EXPECT_TRUE(b.pressed.empty()) << "a drag presses nothing";
  b.build();
  // Row 0 is now above the list: a tap there reaches nothing.
  b.pressed.clear();
  // Scrolling has moved the rows up by 200, so row 1 now spans 150 to 250 and lies under this
  // point. The list's top edge at 150 cuts it off, which is why nothing is pressed.
  input.tap({0, 200}, b.list);
  EXPECT_TRUE(b.pressed.empty());
  // Row 4 was laid out at y = -300 and now sits at -100, the lowest visible place.
  input.tap({0, -100}, b.list);
  ASSERT_EQ(b.pressed.size(), 1u);
  EXPECT_EQ(b.pressed[0], "Row4");
}

class RecordingKeyboard : public view::Keyboard {
 public:
  void open(const TextInput& field) override { log.push_back("open " + field.object().name()); }
  void close() override { log.push_back("close"); }
  std::vector<std::string> log;
};

TEST(TextField, ATapOpensTheKeyboardOverTheFieldAndATapBesideItClosesIt) {
  TapBoard b;
  SceneObject& o = b.device.scene().create("Name");
  o.setSize({600, 100});
  auto& field = o.add<TextInput>();
  std::vector<std::string> ended;
  field.addEndEditHandler([&](const std::string& t) { ended.push_back(t); });
  b.build();
  // Declared before the router, which keeps working with its address, so the keyboard is destroyed
  // after it.
  RecordingKeyboard keyboard;
  view::GestureRouter input(b.device);
  input.setKeyboard(&keyboard);
  DeviceScope scope(b.device);
  ASSERT_TRUE(input.tap({0, 0}, b.list));
  ASSERT_EQ(input.editing(), &field);
  input.type("hi");
  EXPECT_EQ(field.text, "hi");
  // Returns false because nothing was hit, yet still ends the edit: the keyboard closes, editing()
  // becomes null and the end handler gets "hi".
  EXPECT_FALSE(input.tap({0, 500}, b.list)) << "nothing is there";
  EXPECT_EQ(input.editing(), nullptr);
  EXPECT_EQ(keyboard.log, (std::vector<std::string>{"open Name", "close"}));
  EXPECT_EQ(ended, std::vector<std::string>{"hi"});
  input.type("lost");
  EXPECT_EQ(field.text, "hi") << "typing with no edit open changes nothing";
}

}  // namespace
}  // namespace zx::testing
