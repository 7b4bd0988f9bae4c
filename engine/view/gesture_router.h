#pragma once
// Pointer gestures in reference coordinates, on what the draw list shows. A press and release on
// the same widget, close together, is a tap: it reaches the topmost widget the hit test finds
// under the pointer. A press that wanders over a scroll list drags the list instead. A tap on a
// text field starts an edit, fed by the platform's keyboard through type() and eraseLast().
// A press on a slider sets its level where it lands and drags it until the pointer is up.
// The window translates its events into these calls; headless runs and tests call them directly,
// so every tap goes through the same hit test.

#include <cstdint>
#include <string_view>

#include "engine/view/draw_list.h"
#include "engine/view/view_mapping.h"
#include "platform/engine.h"

namespace zx::view {

// The platform's text entry (the on-screen keyboard on phones). Without one an edit still works
// through type(), as in headless runs.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // An edit began on `field`; the keyboard should leave it visible.
  virtual void open(const TextInput& field) = 0;
  virtual void close() = 0;
};

class GestureRouter {
 public:
  // `canvas`: the reference canvas, centred on the origin; outside it (the letterbox of a
  // window) a press reaches nothing.
  explicit GestureRouter(Device& device, Vec2 canvas = {kReferenceWidth, kReferenceHeight})
      : device_(device), canvas_(canvas) {}
  void setKeyboard(Keyboard* keyboard) { keyboard_ = keyboard; }

  // These run game handlers: call them inside the device's scope, with the draw list of what the
  // screen shows now.
  void pointerDown(Vec2 ref, const DrawList& list);
  void pointerMove(Vec2 ref);
  // Whether the gesture pressed a widget or ended a drag.
  bool pointerUp(Vec2 ref, const DrawList& list);
  bool tap(Vec2 ref, const DrawList& list);
  // Scrolls the list under the pointer; a positive step shows what is further up.
  void wheel(Vec2 ref, float steps, const DrawList& list);
  bool dragging() const { return dragging_; }
  bool sliding() const { return static_cast<bool>(sliding_); }

  TextInput* editing() const { return editing_.get(); }
  // Appends to the field being edited, cut to its limit without splitting a character.
  void type(std::string_view utf8);
  // Erases the last whole character of the field being edited.
  void eraseLast();
  void endEditing();
  // Starts the edit of a drawn field that asked for it (TextInput::requestFocus); whether one
  // did. Runs game handlers: inside the device's scope.
  bool followFocusRequest(const DrawList& list);
  // The back key: ends an edit, else goes to the scene's back-key listeners (platform/engine/
  // back_key.h), topmost first; quits when none takes it.
  void backKey();
  uint64_t presses() const { return presses_; }

 private:
  bool onCanvas(Vec2 ref) const;
  bool activate(Component* widget);
  void beginEditing(TextInput& input);
  void slideTo(Vec2 ref);

  Device& device_;
  Vec2 canvas_;
  Keyboard* keyboard_ = nullptr;
  Ref<Component> pressed_;
  Ref<TextInput> editing_;
  Ref<Slider> sliding_;  // pressed: follows the pointer until it is up
  Affine slideWorld_;
  float slideWidth_ = 0;
  ScrollList* dragList_ = nullptr;  // valid only while the drag's list is drawn
  Ref<SceneObject> dragOwner_;
  float dragMax_ = 0;
  Vec2 downAt_{};
  bool dragging_ = false;
  uint64_t presses_ = 0;
};

}  // namespace zx::view
