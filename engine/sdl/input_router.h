#pragma once
// SDL's pointer, keyboard and text events for one device, turned into the reference-space
// gestures of view::GestureRouter: mouse and first-finger positions go through the view mapping,
// the back key and Escape reach backKey(), typed text and Backspace feed the field being edited.
// An edit opens SDL's text input (the on-screen keyboard on phones) over the field.

#include <SDL.h>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "engine/view/view_mapping.h"
#include "platform/engine.h"

namespace zx::sdl {

class InputRouter : private view::Keyboard {
 public:
  explicit InputRouter(Device& device) : gestures_(device) { gestures_.setKeyboard(this); }
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  // `pixelRatio`: renderer pixels per window coordinate (above 1 on high-density screens).
  // Runs game handlers, so call it inside the device's scope. Returns whether it pressed,
  // typed or scrolled anything.
  bool handle(const SDL_Event& event, const view::DrawList& list, const view::ViewMapping& mapping,
              Vec2 pixelRatio = {1, 1});

  // The gestures, in renderer pixels; tests drive these directly.
  void pointerDown(Vec2 pixel, const view::DrawList& list, const view::ViewMapping& mapping);
  void pointerMove(Vec2 pixel, const view::ViewMapping& mapping);
  bool pointerUp(Vec2 pixel, const view::DrawList& list, const view::ViewMapping& mapping);
  bool tap(Vec2 pixel, const view::DrawList& list, const view::ViewMapping& mapping);
  void wheel(Vec2 pixel, float steps, const view::DrawList& list, const view::ViewMapping& mapping);
  void backKey() { gestures_.backKey(); }

  TextInput* editing() const { return gestures_.editing(); }
  void endEditing() { gestures_.endEditing(); }
  uint64_t presses() const { return gestures_.presses(); }
  view::GestureRouter& gestures() { return gestures_; }

 private:
  void open(const TextInput& field) override;
  void close() override;
  Vec2 fingerPixel(const SDL_TouchFingerEvent& finger) const;

  view::GestureRouter gestures_;
  view::ViewMapping mapping_;  // of the latest event, to place the keyboard
  SDL_FingerID finger_ = -1;
};

}  // namespace zx::sdl
