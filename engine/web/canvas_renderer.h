#pragma once
// Draws a view::DrawList on the page's 2D canvas as the window's renderer does: pictures with
// tint, opacity, rotation and radial fill, rectangles, texts fitted to their boxes, and clips.
// Each picture goes to the browser once and is forgotten some seconds after it was last shown.

#include <cstdint>
#include <unordered_map>

#include "engine/view/draw_list.h"
#include "engine/view/view_mapping.h"

namespace zx::web {

class CanvasRenderer {
 public:
  ~CanvasRenderer();
  void draw(const view::DrawList& list, const view::ViewMapping& mapping);
  size_t pictures() const { return pictures_.size(); }
  int uploadedThisFrame() const { return uploaded_; }
  static constexpr Color kLetterbox = Color::rgb(0x101522);

 private:
  struct Uploaded {
    int id = 0;
    PictureRef keep;  // the address stays this picture's while it is uploaded
    uint64_t lastUsed = 0;
  };
  int pictureId(const view::DrawItem& item);
  void applyClip(int clip, const view::DrawList& list, const view::ViewMapping& mapping);
  void forgetUnused();

  std::unordered_map<const Picture*, Uploaded> pictures_;
  int nextId_ = 1;
  uint64_t frame_ = 0;
  int currentClip_ = -2;
  int uploaded_ = 0;
};

}  // namespace zx::web
