#pragma once
// What one frame shows, read from the scene graph: every visible image, rectangle and text in
// drawing order (roots in order, then each object before its children, children in sibling
// order), and the tap targets in the same order. Rebuilt every frame into reused buffers, so a
// steady frame allocates nothing. Tests read it to check what a player would see where.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/view/affine.h"
#include "platform/engine.h"

namespace zx::view {

struct ClipRect {  // axis-aligned, reference space
  float left, bottom, right, top;
};

struct DrawItem {
  enum class Kind : uint8_t { Picture, Rect, Text };
  Kind kind = Kind::Rect;
  const SceneObject* object = nullptr;
  const Component* source = nullptr;       // the Image, Text or TextInput that asked for it
  const Picture* picture = nullptr;        // Picture: the image's picture or its animator's frame
  const PictureRef* pictureRef = nullptr;  // the same, as held by the scene (caches keep it alive)
  const std::string* text = nullptr;       // Text: what to write
  Affine world;                            // the object's transform into reference space
  Vec2 size;       // the drawn rectangle, centred on the object, local units
  Color color;     // tint, or the text colour
  float fill = 1;  // radial fill share (1: whole)
  float fontSize = 40;
  TextAlign align = TextAlign::Center;
  bool wrap = true, bold = false;
  int clip = -1;  // index into DrawList::clips, -1: none

  Vec2 center() const { return world.apply({0, 0}); }
};

// A place that answers or blocks a tap: the rectangle of an object with a button, toggle or text
// input, or an image (only where its pixels are opaque enough).
struct HitItem {
  const SceneObject* object = nullptr;
  Component* widget = nullptr;       // nearest Button / Toggle / TextInput on it or above it
  const Picture* picture = nullptr;  // for the alpha test; null: the whole rectangle counts
  Affine world;
  Vec2 size;
  float alpha = 1;  // tint alpha
  int clip = -1;
};

// A scroll list as drawn: where it is and how far its content reaches along its axis.
struct ScrollItem {
  ScrollList* scroll = nullptr;
  Affine world;
  Vec2 size;
  float contentLength = 0;
  int clip = -1;
  float maxOffset() const {
    return std::max(0.f, contentLength - (scroll->vertical ? size.y : size.x));
  }
};

class DrawList {
 public:
  void build(const Scene& scene);
  // The text field being edited shows a caret while `caretOn` (the window blinks it).
  void setEditing(const TextInput* input, bool caretOn) {
    editing_ = input;
    caretOn_ = caretOn;
  }
  const std::vector<DrawItem>& items() const { return items_; }
  const std::vector<HitItem>& hits() const { return hits_; }
  const std::vector<ClipRect>& clips() const { return clips_; }
  const std::vector<ScrollItem>& scrolls() const { return scrolls_; }
  // The topmost scroll list under `ref`, or null.
  const ScrollItem* scrollAt(Vec2 ref) const;
  // A cheap fingerprint of everything drawn: equal fingerprints mean an equal picture.
  uint64_t fingerprint() const;

  // The widget a tap at `ref` (reference space) reaches: the topmost hit item under the point
  // decides; null when nothing is there or an image without a widget covers the point.
  Component* widgetAt(Vec2 ref) const;
  // A drawn text field that asked to be edited (the last one drawn), until the next build.
  TextInput* focusRequest() const { return focusRequest_; }
  // Where the widget's own object is drawn (null when it is not).
  const HitItem* ownHit(const Component* widget) const;
  // Leaves only the pictures and rectangles (to see what texts are written on).
  void dropTexts();
  // Texts currently drawn whose object has this name (tests, automation).
  const DrawItem* findText(std::string_view objectName) const;

 private:
  void visit(const SceneObject& object, const Affine& parent, Component* widgetAbove, int clip);
  void addComponents(const SceneObject& object, const Affine& world, Component*& widget, int clip);
  void layoutScrollChildren(const SceneObject& list, const ScrollList& scroll, const Affine& world,
                            Component* widget, int clip);
  int pushClip(const Affine& world, Vec2 size, int parentClip);
  const std::string& passwordDots(size_t count);

  std::vector<DrawItem> items_;
  std::vector<HitItem> hits_;
  TextInput* focusRequest_ = nullptr;
  std::vector<ClipRect> clips_;
  std::vector<ScrollItem> scrolls_;
  std::vector<std::string> dots_;
  float lastScrollCursor_ = 0;
  const TextInput* editing_ = nullptr;
  bool caretOn_ = false;
  std::string caretText_;  // masked texts of password fields, by length
};

bool clipContains(const ClipRect& clip, Vec2 ref);

}  // namespace zx::view
