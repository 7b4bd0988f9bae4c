#pragma once
// The page's pointer, wheel, key and history events for one device, turned into the gestures of
// view::GestureRouter as the window's input router does: positions through the view mapping,
// Escape and the browser's back to backKey(), and an edit typed on the phone's keyboard through
// a hidden text field whose contents become the field's.

#include <functional>
#include <string>

#include "engine/view/draw_list.h"
#include "engine/view/gesture_router.h"
#include "engine/view/view_mapping.h"
#include "platform/engine.h"

namespace zx::web {

class WebInput : private view::Keyboard {
 public:
  explicit WebInput(Device& device) : gestures_(device) { gestures_.setKeyboard(this); }
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  // Handles every queued event, inside the device's scope. Returns whether anything was
  // pressed, typed or scrolled. `paused` hears the page going to the background and back.
  bool poll(view::DrawList& list, const view::ViewMapping& mapping, const Scene& scene,
            const std::function<void(bool)>& paused);

  TextInput* editing() const { return gestures_.editing(); }
  view::GestureRouter& gestures() { return gestures_; }

 private:
  enum Kind { None, Down, Move, Up, Back, Text, Erase, Enter, Wheel, Hidden, Shown };
  void open(const TextInput& field) override;
  void close() override;
  void retype(const std::string& value);

  view::GestureRouter gestures_;
};

}  // namespace zx::web
