/*
 * Assembles the menu's controls and windows from the online_ui primitives and keeps the pictures
 * of toggles and sliders in step with their state. The two look components poll: on each update
 * they read their control and redraw from it, so no change handler is needed, even when code sets
 * the value silently. A window is a layer with a panel inside; builders hand out the panel, while
 * visibility and transitions belong to the layer, reached through panel.parent(). Closing goes
 * through hideWindow(), which prefers the layer's transition.
 */
#include "game/scenes/menu_widgets.h"

#include "game/menu/window_transition_controller.h"
#include "game/scenes/art/art.h"

namespace zx::scenes::menu_ui {

using namespace online_ui;

void ToggleLook::onUpdate(float) {
  if (toggle && image) image->picture = toggle->isOn() ? on : off;
}

// Example with width 300 and level 0.25: the fill becomes 75 wide and is centred at -150 + 37.5 =
// -112.5, so its left edge stays at -150, and the knob stands at -75. Parts that are not set are
// skipped.
void SliderLook::onUpdate(float) {
  if (!slider) return;
  const float v = slider->value(), width = slider->object().size().x;
  if (SceneObject* f = fill.get()) {
    f->setSize({width * v, f->size().y});
    f->setPosition({-width / 2 + width * v / 2, 0});
  }
  if (SceneObject* k = knob.get()) k->setPosition({-width / 2 + width * v, 0});
  if (Text* t = percent.get()) {
    // Adding 0.5 before the cast rounds to the nearest percent, since the cast alone cuts off:
    // 0.556 gives 56 and not 55.
    const std::string shown = std::to_string(static_cast<int>(v * 100 + 0.5f)) + "%";
    if (t->text != shown) t->text = shown;
  }
}

Slider& levelSlider(SceneObject& parent, std::string name, Vec2 position, float width) {
  // Taller than the track: a finger finds it.
  SceneObject& o = parent.createChild(std::move(name));
  o.setPosition(position);
  // SliderLook reads this width back as the length of the knob's travel, so it must stay the plain
  // track length without the 24 that the picture adds.
  o.setSize({width, 90});
  auto& slider = o.add<Slider>();
  picture(o, "Track", "slider_track", {0, 0}, {width + 24, 44});
  SceneObject& fill = o.createChild("Fill");
  fill.setSize({width, 20});
  fill.add<Image>().tint = Color::rgb(0x2FD158);
  auto& look = o.add<SliderLook>();
  look.slider = &slider;
  look.fill = &fill;
  look.knob = &picture(o, "Knob", "slider_knob", {width / 2, 0}, {80, 80});
  Text& percent = label(o, "Percent", "", {width / 2 + 110, 0}, {150, 70}, 40);
  percent.align = TextAlign::Right;
  look.percent = &percent;
  // Run once by hand so that fill, knob and percent match the slider before the first update. It
  // has to follow the assignments above, because unset parts are skipped.
  look.onUpdate(0);
  return slider;
}

SceneObject& window(SceneObject& parent, std::string name, std::string title, float height) {
  SceneObject& panel = dialog(parent, std::move(name), std::move(title), height);
  SceneObject& layer = *panel.parent();
  layer.setActive(false);
  auto& animator = layer.add<Animator>();
  // The states carry a length but no frames. Their names come from the transition controller's own
  // constants, so both sides agree on them.
  animator.addState({menu::WindowTransitionController::ShowState, 0.18f, {}, false});
  animator.addState({menu::WindowTransitionController::HideState, 0.14f, {}, false});
  layer.add<menu::WindowTransitionController>().panel = &panel;
  return panel;
}

// A null layer is ignored; a layer without a transition controller is switched off at once.
void hideWindow(SceneObject* layer) {
  if (!layer) return;
  if (auto* t = layer->get<menu::WindowTransitionController>())
    t->HideScreen();
  else
    layer->setActive(false);
}

// `height` must be the one given to window(): with 1300 the button's centre is at 550, 100 below
// the panel's top edge at 650. The panel must already be under its layer, which is read here once.
void closeButton(SceneObject& panel, float height) {
  SceneObject* layer = panel.parent();
  button(panel, "CloseButton", "button_exit", "", {-390, height / 2 - 100}, {110, 110},
         [layer] { hideWindow(layer); });
}

Toggle& switchToggle(SceneObject& parent, std::string name, Vec2 position) {
  SceneObject& o = picture(parent, std::move(name), "switch_on", position, {180, 90});
  auto& toggle = o.add<Toggle>();
  // Set without notifying, so building the switch does not look like a change by the player; the
  // starting picture matches.
  toggle.setIsOnWithoutNotify(true);
  auto& look = o.add<ToggleLook>();
  look.toggle = &toggle;
  look.image = o.get<Image>();
  look.on = art::picture("switch_on");
  look.off = art::picture("switch_off");
  return toggle;
}

// Sets no starting state: the pill is drawn as off until the look's first update reads the toggle.
Toggle& choiceToggle(SceneObject& parent, std::string name, std::string caption, Vec2 position) {
  SceneObject& o = picture(parent, std::move(name), "choice_off", position, {260, 110});
  auto& toggle = o.add<Toggle>();
  auto& look = o.add<ToggleLook>();
  look.toggle = &toggle;
  look.image = o.get<Image>();
  look.on = art::picture("choice_on");
  look.off = art::picture("choice_off");
  label(o, "Caption", std::move(caption), {0, 0}, {240, 90}, 40).bold = true;
  return toggle;
}

// The factors fit together: for a height of 200 the icon is 100 high around 28, so it ends at -22,
// exactly where the caption's 64 high box around -54 begins. Changing one factor alone makes them
// overlap or drift apart. Without an icon the caption is centred and larger.
Button& tile(SceneObject& parent, std::string name, std::string_view art, std::string caption,
             std::string_view icon, Vec2 position, Vec2 size, std::function<void()> onClick) {
  Button& b = button(parent, std::move(name), art, "", position, size, std::move(onClick));
  const bool withIcon = !icon.empty();
  if (withIcon)
    picture(b.object(), "Icon", icon, {0, size.y * 0.14f}, {size.y * 0.5f, size.y * 0.5f});
  Text& t = label(b.object(), "Caption", std::move(caption), {0, withIcon ? -size.y * 0.27f : 0},
                  {size.x * 0.9f, size.y * (withIcon ? 0.32f : 0.6f)}, withIcon ? 44 : 56);
  t.bold = true;
  return b;
}

// The suffixes are relied on elsewhere: a row's parts can be found by a path such as
// `name`Row/`name`Text. The label's box ends at 100 and the value's begins at 120, so long texts
// have 20 between them.
Text& statRow(SceneObject& parent, const std::string& name, std::string caption, float y) {
  SceneObject& row = picture(parent, name + "Row", "stat_row", {0, y}, {760, 80});
  Text& l = label(row, name + "Text", std::move(caption), {-130, 0}, {460, 70}, 38);
  l.align = TextAlign::Left;
  Text& v = label(row, name + "Value", "", {240, 0}, {240, 70}, 40);
  v.align = TextAlign::Right;
  v.bold = true;
  v.color = Color::rgb(0xFFD35C);
  return v;
}

}  // namespace zx::scenes::menu_ui
