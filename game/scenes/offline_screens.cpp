// Builders shared by the pass-and-play screens (the screens themselves are in
// offline_menu_layout.cpp and offline_board_layout.cpp).
#include "game/offline/sound_manager_script.h"
#include "game/scenes/art/art.h"
#include "game/scenes/offline_widgets.h"

namespace zx::scenes::offline_ui {

// The base of button() as well: each call adds a new child with an Image, and the position is
// relative to the parent's centre.
SceneObject& picture(SceneObject& parent, std::string name, std::string_view art, Vec2 position,
                     Vec2 size) {
  auto& object = parent.createChild(std::move(name));
  object.setPosition(position);
  object.setSize(size);
  object.add<Image>().picture = zx::art::picture(art);
  return object;
}

// Returns the text component rather than its object, so callers can set bold, wrap or colour
// directly and reach the object through object().
Text& label(SceneObject& parent, std::string name, std::string text, Vec2 position, Vec2 size,
            float fontSize) {
  auto& object = parent.createChild(std::move(name));
  object.setPosition(position);
  object.setSize(size);
  auto& t = object.add<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  return t;
}

// The handler goes on the button component, which is also what the caller gets back. A caption
// created here is not returned, so a caller that must rewrite it later adds its own label instead.
Button& button(SceneObject& parent, std::string name, std::string_view art, std::string caption,
               Vec2 position, Vec2 size, std::function<void()> onClick) {
  auto& object = picture(parent, std::move(name), art, position, size);
  auto& b = object.add<Button>();
  b.addClickHandler(std::move(onClick));
  if (!caption.empty()) {
    // The text scales with the button: a height of 130 gives a font size of 52.
    auto& t = label(object, "Caption", std::move(caption), {0, 0}, size, size.y * 0.4f);
    t.bold = true;
  }
  return b;
}

// With a parent the bank is created as its child; with null it becomes an object of its own in the
// scene.
void addSoundBank(Device& device, SceneObject* parent) {
  auto& object =
      parent ? parent->createChild("SoundManager") : device.scene().create("SoundManager");
  offline::SoundManagerScript::Clips clips;
  clips.button = zx::art::sound("button");
  clips.dismissal = zx::art::sound("capture");
  clips.dice = zx::art::sound("dice_roll");
  clips.win = zx::art::sound("win");
  clips.safeHouse = zx::art::sound("safe_house");
  clips.player = zx::art::sound("pawn_step");
  object.add<offline::SoundManagerScript>(clips);
}

}  // namespace zx::scenes::offline_ui
