/*
 * Turns pointer, wheel, text and back-key events into actions on the widgets of a draw list.
 * pointerDown decides what a press may become: a slider being set, a possible list drag, or a tap
 * on the widget under it. pointerMove and pointerUp act on the state it leaves, so a gesture has
 * to start there. Taps end in activate, which also starts and ends text edits; type and eraseLast
 * then work on the field held in editing_. Calls into widgets and listeners that may run game code
 * go through guarded.
 */
#include "engine/view/gesture_router.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/guard.h"

namespace zx::view {

namespace {
constexpr float kDragThreshold = 24;  // reference units a press may wander and still be a tap
constexpr float kWheelStep = 90;

// UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9), A9 & C0 is 80, a continuation,
// while C3 & C0 is C0, a start.
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

bool GestureRouter::onCanvas(Vec2 ref) const {
  // Half-open like the pixel grid: the left and top edges belong to the canvas.
  return ref.x >= -canvas_.x / 2 && ref.x < canvas_.x / 2 && ref.y <= canvas_.y / 2 &&
         ref.y > -canvas_.y / 2;
}

void GestureRouter::pointerDown(Vec2 ref, const DrawList& list) {
  downAt_ = ref;
  dragging_ = false;
  const bool inside = onCanvas(ref);
  pressed_ = inside ? list.widgetAt(ref) : nullptr;
  dragList_ = nullptr;
  dragOwner_ = {};
  sliding_ = {};
  // A movable slider takes the press before any scroll list around it: the early return leaves
  // dragList_ null, so the same press cannot also scroll.
  if (auto* slider = dynamic_cast<Slider*>(pressed_.get()); slider && slider->canBeMoved()) {
    if (const HitItem* hit = list.ownHit(slider)) {
      // The slider path never reaches activate, where a tap elsewhere ends an edit, so the edit is
      // ended here.
      if (editing_) endEditing();
      sliding_ = slider;
      slideWorld_ = hit->world;
      slideWidth_ = hit->size.x;
      slideTo(ref);
      return;
    }
  }
  // pressed_ stays set beside the list: a press on a button inside a list is still a tap until it
  // wanders past the threshold.
  if (const ScrollItem* s = inside ? list.scrollAt(ref) : nullptr) {
    dragList_ = s->scroll;
    dragOwner_ = &s->scroll->object();
    dragMax_ = s->maxOffset();
  }
}

void GestureRouter::slideTo(Vec2 ref) {
  Slider* slider = sliding_.get();
  Vec2 local;
  if (!slider || slideWidth_ <= 0 || !slideWorld_.unapply(ref, local)) return;
  // Local x has its origin at the slider's centre, so adding a half makes the left end 0 and the
  // right end 1. With a width of 200, x = 50 gives 0.75.
  guarded("slider", [&] { slider->setValue(local.x / slideWidth_ + 0.5f); });
}

void GestureRouter::pointerMove(Vec2 ref) {
  if (sliding_) return slideTo(ref);
  // The threshold only matters for starting a drag; once dragging_ is set, the smallest move
  // scrolls.
  if (!dragging_ && distance(ref, downAt_) > kDragThreshold && dragList_ && dragOwner_)
    dragging_ = true;
  if (!dragging_ || !dragOwner_) return;
  // Content follows the finger: dragging up shows what is further down the list.
  const float delta = dragList_->vertical ? ref.y - downAt_.y : downAt_.x - ref.x;
  dragList_->scrollOffset = std::clamp(dragList_->scrollOffset + delta, 0.f, dragMax_);
  // Each move is measured from the one before, so the deltas add up without counting any distance
  // twice: y going 100, 130, 140 scrolls by 30, then 10.
  downAt_ = ref;
  pressed_ = {};
}

bool GestureRouter::pointerUp(Vec2 ref, const DrawList& list) {
  if (sliding_) {
    slideTo(ref);
    sliding_ = {};
    pressed_ = {};
    ++presses_;
    return true;
  }
  // The gesture's state is cleared before activate, so a handler finds no press or drag in
  // progress.
  const bool wasDrag = dragging_;
  dragging_ = false;
  dragList_ = nullptr;
  Component* down = pressed_.get();
  pressed_ = {};
  if (wasDrag) return true;
  Component* up = onCanvas(ref) ? list.widgetAt(ref) : nullptr;
  // Two nulls count as equal: a tap on empty canvas goes on to activate, which ends the edit and
  // returns false. A drag has already returned above, so scrolling leaves the edit open.
  if (up != down || distance(ref, downAt_) > kDragThreshold) {
    if (!up && editing_) endEditing();
    return false;
  }
  return activate(up);
}

bool GestureRouter::tap(Vec2 ref, const DrawList& list) {
  pointerDown(ref, list);
  return pointerUp(ref, list);
}

void GestureRouter::wheel(Vec2 ref, float steps, const DrawList& list) {
  const ScrollItem* s = list.scrollAt(ref);
  if (!s) return;
  // Two steps up from offset 300 give 300 - 180 = 120; the clamp stops at either end of the list.
  s->scroll->scrollOffset =
      std::clamp(s->scroll->scrollOffset - steps * kWheelStep, 0.f, s->maxOffset());
}

bool GestureRouter::activate(Component* widget) {
  if (editing_ && widget != editing_.get()) endEditing();
  // Checked after endEditing, because the end-of-edit handler may have destroyed the tapped
  // widget.
  if (!widget || widget->object().isDestroyed()) return false;
  bool used = false;
  guarded("tap handler", [&] {
    if (auto* b = dynamic_cast<Button*>(widget))
      used = b->press();
    else if (auto* t = dynamic_cast<Toggle*>(widget))
      used = t->press();
    else if (auto* in = dynamic_cast<TextInput*>(widget);
             in && in->interactable && in->isActiveAndEnabled()) {
      beginEditing(*in);
      used = true;
    }
  });
  if (used) ++presses_;
  return used;
}

void GestureRouter::beginEditing(TextInput& input) {
  editing_ = &input;
  if (keyboard_) keyboard_->open(input);
}

bool GestureRouter::followFocusRequest(const DrawList& list) {
  TextInput* field = list.focusRequest();
  if (!field || !field->takeFocusRequest()) return false;
  // A field already being edited is refused, so its keyboard is not opened a second time.
  if (!field->interactable || !field->isActiveAndEnabled() || field == editing_.get()) return false;
  if (editing_) endEditing();
  beginEditing(*field);
  return true;
}

void GestureRouter::endEditing() {
  TextInput* input = editing_.get();
  // Cleared before endEdit runs game code: an edit started by that handler is kept, and a nested
  // call does not end the same edit twice.
  editing_ = {};
  if (keyboard_) keyboard_->close();
  if (input) guarded("end of edit", [&] { input->endEdit(); });
}

void GestureRouter::type(std::string_view utf8) {
  TextInput* input = editing_.get();
  if (!input) return;
  std::string next = input->text;
  next += utf8;
  if (input->characterLimit) {
    // The limit counts bytes, and 0 means none. If the cut falls inside a character it moves back
    // to that character's start: "aé" is three bytes, so a limit of 2 keeps just "a".
    size_t end = std::min(next.size(), input->characterLimit);
    while (end > 0 && end < next.size() && continuesCharacter(next[end])) --end;
    next.resize(end);
  }
  guarded("text input", [&] { input->type(std::move(next)); });
}

void GestureRouter::eraseLast() {
  TextInput* input = editing_.get();
  if (!input || input->text.empty()) return;
  std::string next = input->text;
  // Steps back over continuation bytes to the start of the last character: for "aé", end goes from
  // 2 to 1, leaving "a".
  size_t end = next.size() - 1;
  while (end > 0 && continuesCharacter(next[end])) --end;
  next.resize(end);
  guarded("text input", [&] { input->type(std::move(next)); });
}

void GestureRouter::backKey() {
  if (editing_) return endEditing();
  std::vector<BackKeyListener*> listeners;
  Scene& scene = device_.scene();
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (SceneObject* root = scene.root(i); root && !root->isDestroyed()) {
      auto found = root->getAllInChildren<BackKeyListener>();
      listeners.insert(listeners.end(), found.begin(), found.end());
    }
  // Drawn last is on top: it hears the key first.
  std::vector<Ref<BackKeyListener>> offered(listeners.rbegin(), listeners.rend());
  // A listener may destroy others while handling the key, so each reference is tested again just
  // before its call.
  for (auto& listener : offered) {
    bool used = false;
    if (listener && listener->isActiveAndEnabled())
      guarded("back key", [&] { used = listener->onBackKey(); });
    if (used) return;
  }
  guarded("quit", [&] { device_.system().quit(); });
}

}  // namespace zx::view
