/*
 * Translates SDL mouse, touch, wheel and keyboard events into calls on gestures_. Positions become
 * pixels first and then pass through the view mapping's toReference. The latest mapping is kept in
 * mapping_, because fingerPixel and open need it and are not given one.
 */
#include "engine/sdl/input_router.h"

namespace zx::sdl {

bool InputRouter::handle(const SDL_Event& e, const view::DrawList& list,
                         const view::ViewMapping& mapping, Vec2 ratio) {
  mapping_ = mapping;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL can also report a touch as mouse events; those carry SDL_TOUCH_MOUSEID and are
      // skipped, or one touch would count twice. The ratio turns window coordinates into pixels:
      // at 2, a click at (100, 50) becomes (200, 100).
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        pointerDown({e.button.x * ratio.x, e.button.y * ratio.y}, list, mapping);
      return gestures_.sliding();
    case SDL_MOUSEMOTION:
      if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
        pointerMove({e.motion.x * ratio.x, e.motion.y * ratio.y}, mapping);
      return gestures_.dragging() || gestures_.sliding();
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        return pointerUp({e.button.x * ratio.x, e.button.y * ratio.y}, list, mapping);
      return false;
    case SDL_MOUSEWHEEL: {
      // The pointer position is asked for here rather than taken from the wheel event.
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      wheel({x * ratio.x, y * ratio.y}, e.wheel.preciseY, list, mapping);
      return true;
    }
    case SDL_FINGERDOWN:
      // One finger is followed at a time, -1 meaning none; others are ignored until it lifts.
      if (finger_ != -1) return false;
      finger_ = e.tfinger.fingerId;
      pointerDown(fingerPixel(e.tfinger), list, mapping);
      return gestures_.sliding();
    case SDL_FINGERMOTION:
      if (e.tfinger.fingerId == finger_) pointerMove(fingerPixel(e.tfinger), mapping);
      return gestures_.dragging() || gestures_.sliding();
    case SDL_FINGERUP:
      if (e.tfinger.fingerId != finger_) return false;
      finger_ = -1;
      return pointerUp(fingerPixel(e.tfinger), list, mapping);
    case SDL_TEXTINPUT:
      gestures_.type(e.text.text);
      return editing() != nullptr;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          backKey();
          return true;
        case SDLK_BACKSPACE:
          gestures_.eraseLast();
          return editing() != nullptr;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          endEditing();
          return true;
        case SDLK_v:
          // A plain v is left alone here, since typed letters arrive as SDL_TEXTINPUT.
          if ((e.key.keysym.mod & KMOD_CTRL) && editing() && SDL_HasClipboardText()) {
            char* clip = SDL_GetClipboardText();
            if (clip) gestures_.type(clip);
            // SDL hands over an allocated copy of the text, which the caller must free.
            SDL_free(clip);
            return true;
          }
          return false;
        default:
          return false;
      }
    default:
      return false;
  }
}

// SDL gives finger positions as fractions of the window: 0.5 across a width of 1080 is pixel 540.
Vec2 InputRouter::fingerPixel(const SDL_TouchFingerEvent& finger) const {
  return {finger.x * mapping_.pixelWidth(), finger.y * mapping_.pixelHeight()};
}

void InputRouter::pointerDown(Vec2 pixel, const view::DrawList& list,
                              const view::ViewMapping& mapping) {
  mapping_ = mapping;
  gestures_.pointerDown(mapping.toReference(pixel), list);
}

void InputRouter::pointerMove(Vec2 pixel, const view::ViewMapping& mapping) {
  mapping_ = mapping;
  gestures_.pointerMove(mapping.toReference(pixel));
}

bool InputRouter::pointerUp(Vec2 pixel, const view::DrawList& list,
                            const view::ViewMapping& mapping) {
  mapping_ = mapping;
  return gestures_.pointerUp(mapping.toReference(pixel), list);
}

// Press and release at the same pixel, through the same path as a real click.
bool InputRouter::tap(Vec2 pixel, const view::DrawList& list, const view::ViewMapping& mapping) {
  pointerDown(pixel, list, mapping);
  return pointerUp(pixel, list, mapping);
}

void InputRouter::wheel(Vec2 pixel, float steps, const view::DrawList& list,
                        const view::ViewMapping& mapping) {
  mapping_ = mapping;
  gestures_.wheel(mapping.toReference(pixel), steps, list);
}

// The object's position is taken as its centre, so half the size is subtracted: centre (300, 200)
// and size 200 by 60 in pixels put the corner at (200, 170). The rectangle is set before input
// starts, so SDL already knows where the field is when a keyboard or input method opens.
void InputRouter::open(const TextInput& field) {
  const Vec2 c = mapping_.toPixels(field.object().worldPosition());
  const Vec2 size = field.object().size() * mapping_.scale();
  SDL_Rect r{static_cast<int>(c.x - size.x / 2), static_cast<int>(c.y - size.y / 2),
             static_cast<int>(size.x), static_cast<int>(size.y)};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

void InputRouter::close() {
  if (SDL_IsTextInputActive()) SDL_StopTextInput();
}

}  // namespace zx::sdl
