/*
 * Builds the panels, input fields and message lines of the online screens from the shared
 * picture() and label() builders. Each function returns the part its caller goes on to fill.
 */
#include "game/scenes/online_widgets.h"

namespace zx::scenes::online_ui {

// The panel is returned, not the dimmed layer around it, so hiding the entire dialog means going
// up to the panel's parent. The title keeps 110 below the top edge: a height of 1100 puts it at y
// = 440.
SceneObject& dialog(SceneObject& parent, std::string name, std::string title, float height) {
  auto& layer = picture(parent, std::move(name), "dialog_dim", {0, 0}, kCanvas);
  auto& panel = picture(layer, "Panel", "dialog_panel", {0, 0}, {960, height});
  auto& t = label(panel, "Title", std::move(title), {0, height / 2 - 110}, {860, 100}, 60);
  t.bold = true;
  return panel;
}

TextInput& field(SceneObject& parent, std::string name, std::string placeholder, Vec2 position,
                 bool password) {
  auto& object = picture(parent, std::move(name), "text_field", position, {800, 120});
  auto& style = object.add<Text>();  // the field draws its text in this style
  style.color = Color::rgb(0x202020);
  style.fontSize = 44;
  auto& input = object.add<TextInput>();
  input.placeholder = std::move(placeholder);
  input.password = password;
  input.characterLimit = 254;
  return input;
}

Text& message(SceneObject& parent, std::string name, Vec2 position, Color color) {
  auto& t = label(parent, std::move(name), "", position, {860, 110}, 38);
  t.color = color;
  t.object().setActive(false);
  return t;
}

}  // namespace zx::scenes::online_ui
