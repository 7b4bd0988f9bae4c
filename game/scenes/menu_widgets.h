#pragma once
// Builders for the main menu and its windows: tiles with an icon and a caption, switches that
// show their state, windows that grow in and out, and the stat rows of the profile.

#include <functional>
#include <string>
#include <string_view>

#include "game/scenes/online_widgets.h"
#include "platform/engine.h"

namespace zx::scenes::menu_ui {

// Swaps its image between two pictures as its toggle turns on and off.
class ToggleLook : public Component {
 public:
  Ref<Toggle> toggle;
  Ref<Image> image;
  PictureRef on, off;
  void onUpdate(float dt) override;
};

// Places a slider's fill and knob at its level, and writes the level in percent.
class SliderLook : public Component {
 public:
  Ref<Slider> slider;
  Ref<SceneObject> fill, knob;
  Ref<Text> percent;
  void onUpdate(float dt) override;
};

// A window over the menu: dimmed layer, panel and title (as online_ui::dialog), hidden, with the
// show and hide transitions on the layer. Returns the panel.
SceneObject& window(SceneObject& parent, std::string name, std::string title, float height);
// The window's close button at the panel's top left: plays the hide transition.
void closeButton(SceneObject& panel, float height);
// A switch picture with a Toggle, on at first.
Toggle& switchToggle(SceneObject& parent, std::string name, Vec2 position);
// A level from 0 to 1 along a track, with its knob and its value in percent at the right.
Slider& levelSlider(SceneObject& parent, std::string name, Vec2 position, float width);
// A pill with a Toggle and a caption, lit when on.
Toggle& choiceToggle(SceneObject& parent, std::string name, std::string caption, Vec2 position);
// A menu tile with a caption (and an icon above it when `icon` is given).
Button& tile(SceneObject& parent, std::string name, std::string_view art, std::string caption,
             std::string_view icon, Vec2 position, Vec2 size, std::function<void()> onClick);
// A row of the profile figures: objects `name`Row, `name`Text (the label, left) and
// `name`Value (the returned value, right).
Text& statRow(SceneObject& parent, const std::string& name, std::string label, float y);
// Hides the window of `panel` with its transition.
void hideWindow(SceneObject* layer);

}  // namespace zx::scenes::menu_ui
