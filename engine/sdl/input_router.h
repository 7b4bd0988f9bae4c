#pragma once
// Pointer, keyboard and text input for one device. A tap (press and release on the same widget)
// reaches the topmost widget under the pointer, in reference coordinates, as the draw list
// decides; a drag over a scroll list scrolls it instead. Tapping a text field starts editing
// with SDL's text input (the on-screen keyboard on phones). The back key and Escape end an edit,
// or otherwise quit.

#include <SDL.h>

#include "engine/sdl/draw_list.h"
#include "engine/sdl/view_mapping.h"
#include "platform/engine.h"

namespace zx::sdl {

class InputRouter {
 public:
  explicit InputRouter(Device& device) : device_(device) {}

  // `pixelRatio`: renderer pixels per window coordinate (above 1 on high-density screens).
  // Runs game handlers, so call it inside the device's scope. Returns whether it pressed,
  // typed or scrolled anything.
  bool handle(const SDL_Event& event, const DrawList& list, const ViewMapping& mapping,
              Vec2 pixelRatio = {1, 1});

  // The gestures, in renderer pixels; tests drive these directly.
  void pointerDown(Vec2 pixel, const DrawList& list, const ViewMapping& mapping);
  void pointerMove(Vec2 pixel, const DrawList& list, const ViewMapping& mapping);
  bool pointerUp(Vec2 pixel, const DrawList& list, const ViewMapping& mapping);
  bool tap(Vec2 pixel, const DrawList& list, const ViewMapping& mapping);
  void wheel(Vec2 pixel, float steps, const DrawList& list, const ViewMapping& mapping);
  void backKey();

  TextInput* editing() const { return editing_.get(); }
  void endEditing();
  uint64_t presses() const { return presses_; }

 private:
  bool activate(Component* widget, const ViewMapping& mapping);
  void beginEditing(TextInput& input, const ViewMapping& mapping);
  void typeText(const char* utf8);
  void eraseLast();

  Device& device_;
  Ref<Component> pressed_;
  Ref<TextInput> editing_;
  ScrollList* dragList_ = nullptr;  // valid only while the drag's list is drawn
  Ref<SceneObject> dragOwner_;
  float dragMax_ = 0;
  Vec2 downAt_{};
  bool dragging_ = false;
  SDL_FingerID finger_ = -1;
  uint64_t presses_ = 0;
};

}  // namespace zx::sdl
