#include "engine/sdl/input_router.h"

#include <algorithm>

#include "engine/guard.h"

namespace zx::sdl {

namespace {
constexpr float kDragThreshold = 24;  // reference units a press may wander and still be a tap
constexpr float kWheelStep = 90;
}  // namespace

bool InputRouter::handle(const SDL_Event& e, const DrawList& list, const ViewMapping& mapping,
                         Vec2 ratio) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        pointerDown({e.button.x * ratio.x, e.button.y * ratio.y}, list, mapping);
      return false;
    case SDL_MOUSEMOTION:
      if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
        pointerMove({e.motion.x * ratio.x, e.motion.y * ratio.y}, list, mapping);
      return dragging_;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        return pointerUp({e.button.x * ratio.x, e.button.y * ratio.y}, list, mapping);
      return false;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      wheel({x * ratio.x, y * ratio.y}, e.wheel.preciseY, list, mapping);
      return true;
    }
    case SDL_FINGERDOWN:
      if (finger_ != -1) return false;
      finger_ = e.tfinger.fingerId;
      pointerDown({e.tfinger.x * mapping.pixelWidth(), e.tfinger.y * mapping.pixelHeight()}, list,
                  mapping);
      return false;
    case SDL_FINGERMOTION:
      if (e.tfinger.fingerId == finger_)
        pointerMove({e.tfinger.x * mapping.pixelWidth(), e.tfinger.y * mapping.pixelHeight()}, list,
                    mapping);
      return dragging_;
    case SDL_FINGERUP:
      if (e.tfinger.fingerId != finger_) return false;
      finger_ = -1;
      return pointerUp({e.tfinger.x * mapping.pixelWidth(), e.tfinger.y * mapping.pixelHeight()},
                       list, mapping);
    case SDL_TEXTINPUT:
      typeText(e.text.text);
      return editing_.get() != nullptr;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          backKey();
          return true;
        case SDLK_BACKSPACE:
          eraseLast();
          return editing_.get() != nullptr;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          endEditing();
          return true;
        case SDLK_v:
          if ((e.key.keysym.mod & KMOD_CTRL) && editing_ && SDL_HasClipboardText()) {
            char* clip = SDL_GetClipboardText();
            typeText(clip);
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

void InputRouter::pointerDown(Vec2 pixel, const DrawList& list, const ViewMapping& mapping) {
  const Vec2 ref = mapping.toReference(pixel);
  downAt_ = ref;
  dragging_ = false;
  Component* w = mapping.contains(pixel) ? list.widgetAt(ref) : nullptr;
  pressed_ = w;
  dragList_ = nullptr;
  dragOwner_ = {};
  if (const ScrollItem* s = mapping.contains(pixel) ? list.scrollAt(ref) : nullptr) {
    dragList_ = s->scroll;
    dragOwner_ = &s->scroll->object();
    dragMax_ = s->maxOffset();
  }
}

void InputRouter::pointerMove(Vec2 pixel, const DrawList&, const ViewMapping& mapping) {
  const Vec2 ref = mapping.toReference(pixel);
  if (!dragging_ && distance(ref, downAt_) > kDragThreshold && dragList_ && dragOwner_)
    dragging_ = true;
  if (!dragging_ || !dragOwner_) return;
  // Content follows the finger: dragging up shows what is further down the list.
  const float delta = dragList_->vertical ? ref.y - downAt_.y : downAt_.x - ref.x;
  dragList_->scrollOffset = std::clamp(dragList_->scrollOffset + delta, 0.f, dragMax_);
  downAt_ = ref;
  pressed_ = {};
}

bool InputRouter::pointerUp(Vec2 pixel, const DrawList& list, const ViewMapping& mapping) {
  const bool wasDrag = dragging_;
  dragging_ = false;
  dragList_ = nullptr;
  Component* down = pressed_.get();
  pressed_ = {};
  if (wasDrag) return true;
  const Vec2 ref = mapping.toReference(pixel);
  Component* up = mapping.contains(pixel) ? list.widgetAt(ref) : nullptr;
  if (up != down || distance(ref, downAt_) > kDragThreshold) {
    if (!up && editing_) endEditing();
    return false;
  }
  return activate(up, mapping);
}

bool InputRouter::tap(Vec2 pixel, const DrawList& list, const ViewMapping& mapping) {
  pointerDown(pixel, list, mapping);
  return pointerUp(pixel, list, mapping);
}

void InputRouter::wheel(Vec2 pixel, float steps, const DrawList& list, const ViewMapping& mapping) {
  const ScrollItem* s = list.scrollAt(mapping.toReference(pixel));
  if (!s) return;
  s->scroll->scrollOffset =
      std::clamp(s->scroll->scrollOffset - steps * kWheelStep, 0.f, s->maxOffset());
}

bool InputRouter::activate(Component* widget, const ViewMapping& mapping) {
  if (editing_ && widget != editing_.get()) endEditing();
  if (!widget || widget->object().isDestroyed()) return false;
  bool used = false;
  guarded("tap handler", [&] {
    if (auto* b = dynamic_cast<Button*>(widget))
      used = b->press();
    else if (auto* t = dynamic_cast<Toggle*>(widget))
      used = t->press();
    else if (auto* in = dynamic_cast<TextInput*>(widget);
             in && in->interactable && in->isActiveAndEnabled()) {
      beginEditing(*in, mapping);
      used = true;
    }
  });
  if (used) ++presses_;
  return used;
}

void InputRouter::beginEditing(TextInput& input, const ViewMapping& mapping) {
  editing_ = &input;
  const Vec2 c = mapping.toPixels(input.object().worldPosition());
  const Vec2 size = input.object().size() * mapping.scale();
  SDL_Rect r{static_cast<int>(c.x - size.x / 2), static_cast<int>(c.y - size.y / 2),
             static_cast<int>(size.x), static_cast<int>(size.y)};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

void InputRouter::endEditing() {
  TextInput* input = editing_.get();
  editing_ = {};
  if (SDL_IsTextInputActive()) SDL_StopTextInput();
  if (input) guarded("end of edit", [&] { input->endEdit(); });
}

void InputRouter::typeText(const char* utf8) {
  TextInput* input = editing_.get();
  if (!input || !utf8) return;
  std::string next = input->text + utf8;
  if (input->characterLimit) {  // never cut a character in half
    size_t end = std::min(next.size(), input->characterLimit);
    while (end > 0 && end < next.size() && (static_cast<unsigned char>(next[end]) & 0xC0) == 0x80)
      --end;
    next.resize(end);
  }
  guarded("text input", [&] { input->type(std::move(next)); });
}

void InputRouter::eraseLast() {
  TextInput* input = editing_.get();
  if (!input || input->text.empty()) return;
  std::string next = input->text;
  size_t end = next.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(next[end]) & 0xC0) == 0x80) --end;
  next.resize(end);
  guarded("text input", [&] { input->type(std::move(next)); });
}

void InputRouter::backKey() {
  if (editing_) return endEditing();
  guarded("quit", [&] { device_.system().quit(); });
}

}  // namespace zx::sdl
