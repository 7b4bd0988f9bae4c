/*
 * Flattens the scene graph into draw items, tap targets, clip rectangles and scroll records, then
 * answers questions about them. build() walks the roots through visit(), which multiplies
 * transforms, hands the nearest widget and clip down to children, and lets scroll lists place
 * their children themselves. Order carries meaning: later entries lie on top, so the point lookups
 * search backwards. Items hold pointers into the scene, so a list must be rebuilt after the scene
 * changes.
 */
#include "engine/view/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/view/hit_alpha.h"

namespace zx::view {

namespace {

// Returns a borrowed pointer, either to the animator's current frame or to the fallback when there
// is no enabled animator, no usable state or an empty frame slot.
const PictureRef* animatedFrame(const SceneObject& object, const PictureRef* fallback) {
  const auto* animator = object.get<Animator>();
  if (!animator || !animator->isActiveAndEnabled() || animator->currentState().empty())
    return fallback;
  const Animator::State* state = animator->findState(animator->currentState());
  if (!state || state->frames.empty() || state->length <= 0) return fallback;
  const float t = animator->stateTime() / state->length;
  const int n = static_cast<int>(state->frames.size());
  int index = static_cast<int>(t * n);
  // With 4 frames, length 0.5 and time 0.625, index is 5: a looping state shows frame 1, any other
  // holds frame 3. Adding n before the second modulo keeps negative times in range.
  index = state->loop ? ((index % n) + n) % n : std::clamp(index, 0, n - 1);
  const PictureRef& frame = state->frames[static_cast<size_t>(index)];
  return frame ? &frame : fallback;
}

// Shrinks one side so that the picture keeps its shape inside the rectangle: a square picture in
// 200x100 is drawn at 100x100. Without a usable picture the full size stays.
Vec2 fittedSize(const Image& image, Vec2 size, const Picture* picture) {
  if (!image.preserveAspect || !picture || picture->width() <= 0 || picture->height() <= 0)
    return size;
  const float aspect = static_cast<float>(picture->width()) / picture->height();
  if (size.x / size.y > aspect) return {size.y * aspect, size.y};
  return {size.x, size.x / aspect};
}

Component* widgetOf(const SceneObject& object) {
  for (size_t i = 0, n = object.componentCount(); i < n; ++i) {
    Component* c = object.component(i);
    if (dynamic_cast<Button*>(c) || dynamic_cast<Toggle*>(c) || dynamic_cast<TextInput*>(c) ||
        dynamic_cast<Slider*>(c))
      return c;
  }
  return nullptr;
}

// Mixing in the shifted old hash makes the result depend on order, so two items that swap places
// change the fingerprint.
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
uint64_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

// Edges count as inside. A clip whose left exceeds its right, as from two disjoint lists, contains
// no point.
bool clipContains(const ClipRect& clip, Vec2 ref) {
  return ref.x >= clip.left && ref.x <= clip.right && ref.y >= clip.bottom && ref.y <= clip.top;
}

// Clearing keeps the vectors' capacity for the next frame. Pointers returned by scrollAt, ownHit
// and findText refer to these vectors and must not be kept across a build.
void DrawList::build(const Scene& scene) {
  items_.clear();
  hits_.clear();
  focusRequest_ = nullptr;
  clips_.clear();
  scrolls_.clear();
  for (size_t i = 0, n = scene.rootCount(); i < n; ++i)
    if (const SceneObject* root = scene.root(i)) visit(*root, Affine{}, nullptr, -1);
}

void DrawList::visit(const SceneObject& object, const Affine& parent, Component* widgetAbove,
                     int clip) {
  // Drops the whole subtree, whereas a disabled component only drops itself.
  if (!object.activeSelf() || object.isDestroyed()) return;
  const Affine world = parent * Affine::local(object.position(), object.rotation(), object.scale());
  Component* widget = widgetAbove;
  // Takes widget by reference: an enabled widget on this object replaces the inherited one for its
  // images and its children.
  addComponents(object, world, widget, clip);
  if (auto* scroll = object.get<ScrollList>(); scroll && scroll->enabled()) {
    // An index, not a reference, because a nested scroll list may grow scrolls_ while the children
    // are laid out.
    const size_t at = scrolls_.size();
    scrolls_.push_back({scroll, world, object.size(), 0, clip});
    layoutScrollChildren(object, *scroll, world, widget, pushClip(world, object.size(), clip));
    // The cursor starts at the offset and falls by the content's length. With offset 50 and three
    // 100-unit children spaced by 10 it ends at -270, giving 320.
    scrolls_[at].contentLength = scroll->scrollOffset - lastScrollCursor_;
    return;
  }
  for (size_t i = 0, n = object.childCount(); i < n; ++i)
    if (const SceneObject* c = object.child(i)) visit(*c, world, widget, clip);
}

void DrawList::addComponents(const SceneObject& object, const Affine& world, Component*& widget,
                             int clip) {
  if (Component* own = widgetOf(object); own && own->enabled()) {
    widget = own;
    // Pushed before the object's images, so those are tested first; where they are transparent,
    // this full rectangle still catches the tap.
    hits_.push_back({&object, own, nullptr, world, object.size(), 1, clip});
    if (auto* field = dynamic_cast<TextInput*>(own); field && field->focusRequested())
      focusRequest_ = field;
  }
  const auto* input = object.get<TextInput>();
  for (size_t i = 0, n = object.componentCount(); i < n; ++i) {
    const Component* c = object.component(i);
    if (!c->enabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(c)) {
      const PictureRef* ref = animatedFrame(object, &image->picture);
      const Picture* picture = ref ? ref->get() : nullptr;
      DrawItem item;
      item.kind = picture ? DrawItem::Kind::Picture : DrawItem::Kind::Rect;
      item.object = &object;
      item.source = image;
      item.picture = picture;
      item.pictureRef = picture ? ref : nullptr;
      item.world = world;
      item.size = fittedSize(*image, object.size(), picture);
      item.color = image->tint;
      item.fill = image->radialFill ? std::clamp(image->fillAmount, 0.f, 1.f) : 1.f;
      item.clip = clip;
      if (item.color.a > 0.004f && item.fill > 0) items_.push_back(item);
      // Fainter images are drawn but let taps through, so a tint alpha of 0.03 shows and does not
      // block. An image with no widget on or above it is still recorded, with null, and covers
      // what lies below.
      if (item.color.a > 0.05f)
        hits_.push_back({&object, widget, picture, world, item.size, item.color.a, clip});
    } else if (const auto* text = dynamic_cast<const Text*>(c)) {
      if (input) continue;  // the field draws its own text in this style
      if (text->text.empty() || text->color.a <= 0.004f) continue;
      DrawItem item;
      item.kind = DrawItem::Kind::Text;
      item.object = &object;
      item.source = text;
      item.text = &text->text;
      item.world = world;
      item.size = object.size();
      item.color = text->color;
      item.fontSize = text->fontSize;
      item.align = text->align;
      item.wrap = text->wrap;
      item.bold = text->bold;
      item.clip = clip;
      items_.push_back(item);
    } else if (c == input) {
      const Text* style = object.get<Text>();
      bool empty = input->text.empty();
      DrawItem item;
      item.kind = DrawItem::Kind::Text;
      item.object = &object;
      item.source = input;
      item.text = empty             ? &input->placeholder
                  : input->password ? &passwordDots(input->text.size())
                                    : &input->text;
      // The caret goes into a member copy because the item keeps only a pointer to its text, and
      // the field's own string must stay untouched. One buffer is enough since a single field is
      // edited. An empty field shows the caret in place of its placeholder, at full colour.
      if (input == editing_ && caretOn_) {
        caretText_ = (empty ? std::string() : *item.text) + "|";
        item.text = &caretText_;
        empty = false;
      }
      item.world = world;
      item.size = {object.size().x - 40, object.size().y};
      item.color = style ? style->color : Color::rgb(0x2b2f3a);
      // Only the placeholder is dimmed.
      if (empty) item.color.a *= 0.5f;
      item.fontSize = style ? style->fontSize : 44;
      item.align = style ? style->align : TextAlign::Left;
      item.wrap = false;
      item.bold = style && style->bold;
      item.clip = clip;
      if (!item.text->empty()) items_.push_back(item);
    }
  }
}

// Children of a scroll list stand one after another from its top (or left) edge, moved by the
// scroll offset, and only show inside the list's rectangle.
void DrawList::layoutScrollChildren(const SceneObject& list, const ScrollList& scroll,
                                    const Affine& world, Component* widget, int clip) {
  const Vec2 size = list.size();
  float cursor = scroll.scrollOffset;
  for (size_t i = 0, n = list.childCount(); i < n; ++i) {
    const SceneObject* c = list.child(i);
    if (!c || !c->activeSelf() || c->isDestroyed()) continue;
    const Vec2 extent{c->size().x * c->scale().x, c->size().y * c->scale().y};
    Vec2 at = c->position();
    if (scroll.vertical) {
      // In a list 400 high at offset 0, 100-unit children spaced by 10 get their centres at 150
      // and 40. A larger offset moves them up; across the axis they keep their own position.
      at.y = size.y / 2 + cursor - extent.y / 2;
      cursor -= extent.y + scroll.spacing;
    } else {
      // The cursor falls as children are placed, so subtracting it moves each next one to the
      // right.
      at.x = -size.x / 2 - cursor + extent.x / 2;
      cursor -= extent.x + scroll.spacing;
    }
    // visit() applies the child's own position again, so the parent is shifted by the difference
    // only. The scene itself is not modified.
    const Affine childParent = world * Affine::local(at - c->position(), 0, {1, 1});
    visit(*c, childParent, widget, clip);
  }
  // Takes back the spacing added after the last child.
  lastScrollCursor_ = cursor + scroll.spacing;
}

const ScrollItem* DrawList::scrollAt(Vec2 ref) const {
  // Backwards, so a nested list is found before the one around it.
  for (auto it = scrolls_.rbegin(); it != scrolls_.rend(); ++it) {
    if (it->clip >= 0 && !clipContains(clips_[static_cast<size_t>(it->clip)], ref)) continue;
    Vec2 local;
    if (it->world.unapply(ref, local) && std::fabs(local.x) <= it->size.x / 2 &&
        std::fabs(local.y) <= it->size.y / 2)
      return &*it;
  }
  return nullptr;
}

int DrawList::pushClip(const Affine& world, Vec2 size, int parentClip) {
  const Vec2 corners[4] = {
      world.apply({-size.x / 2, -size.y / 2}), world.apply({size.x / 2, -size.y / 2}),
      world.apply({size.x / 2, size.y / 2}), world.apply({-size.x / 2, size.y / 2})};
  // The bounding box of the four transformed corners: a rotated list clips to this larger upright
  // rectangle. Intersecting with the parent clip keeps nested content inside both lists.
  ClipRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& p : corners) {
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
    r.bottom = std::min(r.bottom, p.y);
    r.top = std::max(r.top, p.y);
  }
  if (parentClip >= 0) {
    const ClipRect& o = clips_[static_cast<size_t>(parentClip)];
    r = {std::max(r.left, o.left), std::max(r.bottom, o.bottom), std::min(r.right, o.right),
         std::min(r.top, o.top)};
  }
  clips_.push_back(r);
  return static_cast<int>(clips_.size()) - 1;
}

const std::string& DrawList::passwordDots(size_t count) {
  if (dots_.size() <= count) dots_.resize(count + 1);
  std::string& s = dots_[count];
  if (s.empty() && count > 0)
    for (size_t i = 0; i < count; ++i) s += "\xE2\x80\xA2";
  return s;
}

// Pictures count by address but texts by content, because an edited string can keep its address.
uint64_t DrawList::fingerprint() const {
  uint64_t h = items_.size();
  for (const DrawItem& it : items_) {
    h = mix(h, reinterpret_cast<uintptr_t>(it.picture));
    h = mix(h, it.text ? std::hash<std::string>{}(*it.text) : 0);
    for (float f :
         {it.world.a, it.world.b, it.world.c, it.world.d, it.world.tx, it.world.ty, it.size.x,
          it.size.y, it.color.r, it.color.g, it.color.b, it.color.a, it.fill, it.fontSize})
      h = mix(h, bitsOf(f));
    // Shifts the "no clip" value -1 to 0 before the unsigned conversion.
    h = mix(h, static_cast<uint64_t>(it.clip + 1));
  }
  for (const ClipRect& c : clips_)
    for (float f : {c.left, c.bottom, c.right, c.top}) h = mix(h, bitsOf(f));
  return h;
}

Component* DrawList::widgetAt(Vec2 ref) const {
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (it->clip >= 0 && !clipContains(clips_[static_cast<size_t>(it->clip)], ref)) continue;
    Vec2 local;
    if (!it->world.unapply(ref, local)) continue;
    if (std::fabs(local.x) > it->size.x / 2 || std::fabs(local.y) > it->size.y / 2) continue;
    // A picture alpha of 0.5 under a tint of 0.15 gives 0.075, so the tap falls through to what is
    // below.
    if (it->picture && pictureAlphaAt(*it->picture, local, it->size) * it->alpha < 0.1f) continue;
    // The first hit that survives decides, even when its widget is null.
    return it->widget;
  }
  return nullptr;
}

const HitItem* DrawList::ownHit(const Component* widget) const {
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
    if (it->widget == widget && it->object == &widget->object()) return &*it;
  return nullptr;
}

// Hits and clips stay as they are; the next build brings the texts back.
void DrawList::dropTexts() {
  std::erase_if(items_, [](const DrawItem& it) { return it.kind == DrawItem::Kind::Text; });
}

const DrawItem* DrawList::findText(std::string_view objectName) const {
  for (const DrawItem& it : items_)
    if (it.kind == DrawItem::Kind::Text && it.object->name() == objectName) return &it;
  return nullptr;
}

}  // namespace zx::view
