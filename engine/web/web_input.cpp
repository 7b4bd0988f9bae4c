/*
 * Drains the browser's event queue once a frame and passes each event to the gesture router in
 * reference coordinates. poll reports whether something happened that calls for a redraw. The
 * on-screen keyboard works through a hidden page field, whose whole text comes back on each change
 * and is turned by retype into erasing and typing.
 */
#include "engine/web/web_input.h"

#include "engine/web/js_bridge.h"

namespace zx::web {

bool WebInput::poll(view::DrawList& list, const view::ViewMapping& mapping, const Scene& scene,
                    const std::function<void(bool)>& paused) {
  bool acted = false;
  // The third slot carries the wheel's steps.
  float xy[3];
  char text[1024];
  for (int kind; (kind = zxw_poll_input(xy, text, sizeof text)) != None;) {
    const Vec2 ref = mapping.toReference({xy[0], xy[1]});
    switch (kind) {
      case Down:
        gestures_.pointerDown(ref, list);
        // A press changes the game at once only on a slider; other widgets act on release.
        acted |= gestures_.sliding();
        break;
      case Move:
        gestures_.pointerMove(ref);
        acted |= gestures_.sliding();
        break;
      case Up:
        acted |= gestures_.pointerUp(ref, list);
        break;
      case Wheel:
        gestures_.wheel(ref, xy[2], list);
        acted = true;
        break;
      case Back:
        gestures_.backKey();
        acted = true;
        break;
      case Text:
        retype(text);
        acted = true;
        break;
      case Enter:
        gestures_.endEditing();
        acted = true;
        break;
      case Hidden:
      case Shown:
        if (paused) paused(kind == Hidden);
        break;
      default:
        break;
    }
    // A handler may have changed what is under the next event.
    if (kind != Move) list.build(scene);
  }
  return acted;
}

void WebInput::open(const TextInput& field) {
  // Hands over the current text, so the hidden field starts out equal to the one retype compares
  // it with.
  zxw_keyboard(1, field.text.data(), static_cast<int>(field.text.size()));
}

void WebInput::close() { zxw_keyboard(0, nullptr, 0); }

// The hidden field holds the whole text: what no longer matches is erased, the rest typed.
void WebInput::retype(const std::string& value) {
  // From "cat" to "car" one erase leaves "ca", a prefix of the new value, and "r" is typed. The
  // field is fetched anew each round because eraseLast runs game code that may end the edit.
  for (TextInput* field = editing(); field && value.rfind(field->text, 0) != 0; field = editing()) {
    const size_t before = field->text.size();
    gestures_.eraseLast();
    // A field that did not shrink would keep the loop going forever.
    if (field->text.size() == before) return;
  }
  if (TextInput* field = editing()) gestures_.type(value.substr(field->text.size()));
}

}  // namespace zx::web
