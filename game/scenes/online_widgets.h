#pragma once
// Builders for the login screen, the menu and the dialogs kept across screens: panels, input
// fields and message lines, over the pass-and-play screens' pictures, texts and buttons.

#include <functional>
#include <string>

#include "game/scenes/offline_widgets.h"
#include "platform/engine.h"

namespace zx::scenes::online_ui {

using offline_ui::button;
using offline_ui::label;
using offline_ui::picture;

inline constexpr Vec2 kCanvas{1080, 1920};

// A full-screen dimmed layer with a panel and a title; children go on the returned panel.
SceneObject& dialog(SceneObject& parent, std::string name, std::string title, float height = 1100);
// A white field with a placeholder; `password` draws dots.
TextInput& field(SceneObject& parent, std::string name, std::string placeholder, Vec2 position,
                 bool password = false);
// On a field of a dialog that is there to be typed in: each time the dialog shows, the field is
// ready for typing, its caret blinking, without a tap on it first.
class FocusWhenShown : public Component {
 public:
  void onEnable() override {
    if (auto* input = object().get<TextInput>()) input->requestFocus();
  }
};

// A message line, hidden until a controller writes it.
Text& message(SceneObject& parent, std::string name, Vec2 position, Color color);
// A button calling `op` on the device's controller of type T, found when pressed.
template <class T>
std::function<void()> callOn(T* (*instance)(Device&), void (T::*op)()) {
  return [instance, op] {
    if (T* t = instance(currentDevice())) (t->*op)();
  };
}

}  // namespace zx::scenes::online_ui
