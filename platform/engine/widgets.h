#pragma once
// Widgets. Plain components whose fields the renderer reads; input backends call press().

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/picture.h"
#include "platform/engine/values.h"

namespace zx {

enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 40;
  TextAlign align = TextAlign::Center;
  bool wrap = true;
  bool bold = false;
};

class Image : public Component {
 public:
  PictureRef picture;  // none: a plain rectangle in `tint`
  Color tint{1, 1, 1, 1};
  bool radialFill = false;  // draws only `fillAmount` of a clockwise sweep from the top
  float fillAmount = 1;
  bool preserveAspect = false;
};

// Buttons and toggles answer a tap only when interactable and active in the hierarchy.
class Button : public Component {
 public:
  bool interactable = true;
  // Screen builders, wiring what a tap does.
  void addClickHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
  // No caller yet: a screen re-wiring a button.
  void clearClickHandlers() { handlers_.clear(); }
  // The autopilot and tests, to see whether a tap would do anything.
  bool canBePressed() const { return interactable && isActiveAndEnabled(); }
  // The tap router on a tap, tests. Returns whether the handlers ran. Handlers may destroy the
  // button's object.
  bool press() {
    if (!canBePressed()) return false;
    auto handlers = handlers_;
    for (auto& h : handlers) h();
    return true;
  }

 private:
  std::vector<std::function<void()>> handlers_;
};

class Toggle : public Component {
 public:
  bool interactable = true;
  // Settings screens (none in the game yet) and tests, to read the switch.
  bool isOn() const { return on_; }
  // press(), and tests setting the switch as a tap would: the handlers hear the change.
  void setIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    auto handlers = handlers_;
    for (auto& h : handlers) h(on_);
  }
  // Screen builders showing a stored setting, without the handlers hearing it.
  void setIsOnWithoutNotify(bool on) { on_ = on; }
  // Screen builders, wiring what a change does.
  void addValueChangedHandler(std::function<void(bool)> h) { handlers_.push_back(std::move(h)); }
  // The tap router on a tap: flips the switch.
  bool press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    setIsOn(!on_);
    return true;
  }

 private:
  bool on_ = false;
  std::vector<std::function<void(bool)>> handlers_;
};

// A level from 0 to 1 along the object's width: a press sets it where it lands and a drag moves
// it with the finger.
class Slider : public Component {
 public:
  bool interactable = true;
  float value() const { return value_; }
  // The tap router while pressed, and tests setting it as a finger would: the handlers hear it.
  void setValue(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (v == value_) return;
    value_ = v;
    auto handlers = handlers_;
    for (auto& h : handlers) h(value_);
  }
  // Screen builders showing a stored level, without the handlers hearing it.
  void setValueWithoutNotify(float v) { value_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  // Screen builders, wiring what a change does.
  void addValueChangedHandler(std::function<void(float)> h) { handlers_.push_back(std::move(h)); }
  bool canBeMoved() const { return interactable && isActiveAndEnabled(); }

 private:
  float value_ = 1;
  std::vector<std::function<void(float)>> handlers_;
};

class TextInput : public Component {
 public:
  std::string text;
  std::string placeholder;
  size_t characterLimit = 0;  // 0: no limit
  bool password = false;      // drawn as dots
  bool interactable = true;
  // Screen builders: hears every change while typing.
  void addValueChangedHandler(std::function<void(const std::string&)> h) {
    changed_.push_back(std::move(h));
  }
  // Screen builders: hears the text when the edit ends.
  void addEndEditHandler(std::function<void(const std::string&)> h) {
    endEdit_.push_back(std::move(h));
  }
  // The tap router for each typed or erased character, tests. What a keyboard does: replace the
  // text (cut to the limit), then finish editing.
  void type(std::string value) {
    if (characterLimit && value.size() > characterLimit) value.resize(characterLimit);
    text = std::move(value);
    for (auto& h : changed_) h(text);
  }
  // The tap router when the edit ends (Enter, back, a tap elsewhere).
  void endEdit() {
    for (auto& h : endEdit_) h(text);
  }
  // Screens opening a dialog that is there to be typed in: the next frame that draws the field
  // starts its edit (the caret, the keyboard), as a tap on it would.
  void requestFocus() { focusRequested_ = true; }
  // The tap router, taking the request.
  bool takeFocusRequest() { return std::exchange(focusRequested_, false); }
  bool focusRequested() const { return focusRequested_; }

 private:
  std::vector<std::function<void(const std::string&)>> changed_, endEdit_;
  bool focusRequested_ = false;
};

// A scrolling list: its object's children are laid out one after another along the axis.
class ScrollList : public Component {
 public:
  bool vertical = true;
  float spacing = 10;
  float scrollOffset = 0;
};

}  // namespace zx
