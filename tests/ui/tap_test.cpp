// SDL's events as taps and typing: mouse and finger positions land where the window shows
// them; text fields and the back key behave like a phone's.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/sdl/input_router.h"
#include "engine/view/view_mapping.h"
#include "tests/support/tap_board.h"

namespace zx::sdl {
namespace {

using testing::TapBoard;
using view::ViewMapping;

SDL_Event key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}
SDL_Event typed(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

SDL_Event mouse(Uint32 type, Vec2 at) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<Sint32>(at.x);
  e.button.y = static_cast<Sint32>(at.y);
  return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, Vec2 normalised) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = normalised.x;
  e.tfinger.y = normalised.y;
  return e;
}

// A 540 x 960 window on a 1080 x 1920 renderer (pixel ratio 2), a button at the top right.
TEST(WindowEvents, AClickOrTheFirstFingerPressesTheButtonTheWindowShowsThere) {
  TapBoard b;
  b.button(nullptr, "Corner", {400, 800}, {200, 200});
  b.build();
  const ViewMapping mapping(1080, 1920);
  InputRouter input(b.device);
  DeviceScope scope(b.device);
  const Vec2 window{470, 40};  // (940, 80) renderer pixels: reference (400, 880)
  EXPECT_FALSE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, window), b.list, mapping, {2, 2}));
  EXPECT_TRUE(input.handle(mouse(SDL_MOUSEBUTTONUP, window), b.list, mapping, {2, 2}));
  EXPECT_EQ(b.pressed, std::vector<std::string>{"Corner"});
  EXPECT_FALSE(input.handle(mouse(SDL_MOUSEBUTTONDOWN, window), b.list, mapping, {1, 1}));
  EXPECT_FALSE(input.handle(mouse(SDL_MOUSEBUTTONUP, window), b.list, mapping, {1, 1}))
      << "without the ratio the click lands left of the button";

  b.pressed.clear();
  const Vec2 at{940.f / 1080, 80.f / 1920};
  input.handle(finger(SDL_FINGERDOWN, 1, at), b.list, mapping);
  input.handle(finger(SDL_FINGERDOWN, 2, {0, 0}), b.list, mapping);  // a second finger
  EXPECT_FALSE(input.handle(finger(SDL_FINGERUP, 2, {0, 0}), b.list, mapping));
  EXPECT_TRUE(input.handle(finger(SDL_FINGERUP, 1, at), b.list, mapping));
  EXPECT_EQ(b.pressed, std::vector<std::string>{"Corner"}) << "only the first finger taps";
}

TEST(TextField, TypesWithinTheLimitErasesWholeCharactersAndTheBackKeyFirstClosesTheKeyboard) {
  TapBoard b;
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
  input.handle(typed("cd\xC3\xA9"), b.list, mapping);  // would end inside the last character
  EXPECT_EQ(field.text,
            "ab\xC3\xA9"
            "cd");
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  input.handle(key(SDLK_BACKSPACE), b.list, mapping);
  EXPECT_EQ(field.text, "ab");
  b.list.setEditing(input.editing(), true);
  b.build();
  ASSERT_NE(b.list.findText("Name"), nullptr);
  EXPECT_EQ(*b.list.findText("Name")->text, "ab|") << "the caret shows while editing";
  input.handle(key(SDLK_ESCAPE), b.list, mapping);
  EXPECT_EQ(input.editing(), nullptr);
  EXPECT_EQ(ended, "ab");
  EXPECT_FALSE(headless::systemOf(b.device).quitRequested)
      << "the first back only closes the keyboard";
  input.handle(key(SDLK_AC_BACK), b.list, mapping);
  EXPECT_TRUE(headless::systemOf(b.device).quitRequested);
}

}  // namespace
}  // namespace zx::sdl
