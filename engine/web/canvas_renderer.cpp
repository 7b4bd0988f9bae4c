/*
 * Replays a draw list on the page's canvas through the JavaScript bridge. draw opens a frame, sets
 * the clip, joins each item's transform to the pixel mapping and sends one call per item. Pictures
 * are uploaded the first time they are drawn and known to the browser by id afterwards; pictures_
 * holds those ids with the frame of last use, and a periodic sweep drops the stale ones.
 */
#include "engine/web/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/web/js_bridge.h"

namespace zx::web {

using view::Affine;
using view::DrawItem;

namespace {

// Counted in calls of draw, not in time: while nothing is drawn, pictures do not age.
constexpr uint64_t kForgetPictureAfterFrames = 600;

uint32_t packRgba(Color c) {
  // Clamps, then rounds to the nearest step: 0.5 becomes 128. Opaque red packs to 0xFF0000FF.
  auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return q(c.r) << 24 | q(c.g) << 16 | q(c.b) << 8 | q(c.a);
}

Affine toPixels(const view::ViewMapping& m) {
  const Vec2 origin = m.toPixels({0, 0});
  // The negative y scale turns y up into y down. In a 540 x 960 target the scale is 0.5 and the
  // origin (270, 480), so reference (100, 100) lands on pixel (320, 430).
  return {m.scale(), 0, 0, -m.scale(), origin.x, origin.y};
}

// The picture's pixels as bytes R, G, B, A, the order the canvas takes.
std::vector<uint8_t> canvasBytes(const Picture& picture) {
  const auto& px = picture.pixels();
  std::vector<uint8_t> bytes(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    // Shifting makes the byte order independent of the machine's: 0x11223344 becomes 11, 22, 33,
    // 44.
    bytes[i * 4] = static_cast<uint8_t>(px[i] >> 24);
    bytes[i * 4 + 1] = static_cast<uint8_t>(px[i] >> 16);
    bytes[i * 4 + 2] = static_cast<uint8_t>(px[i] >> 8);
    bytes[i * 4 + 3] = static_cast<uint8_t>(px[i]);
  }
  return bytes;
}

int alignCode(TextAlign align) {
  return align == TextAlign::Left ? 1 : align == TextAlign::Right ? 2 : 0;
}

}  // namespace

CanvasRenderer::~CanvasRenderer() {
  for (auto& [picture, uploaded] : pictures_) zxw_forget_picture(uploaded.id);
}

void CanvasRenderer::draw(const view::DrawList& list, const view::ViewMapping& mapping) {
  ++frame_;
  uploaded_ = 0;
  zxw_begin_frame(packRgba(kLetterbox));
  // Forgets the last frame's clip, so that the first item sends its own even when the index is the
  // same.
  currentClip_ = -2;
  const Affine toPx = toPixels(mapping);
  for (const DrawItem& item : list.items()) {
    applyClip(item.clip, list, mapping);
    const Affine px = toPx * item.world;
    const float hw = item.size.x / 2, hh = item.size.y / 2;
    switch (item.kind) {
      case DrawItem::Kind::Picture:
        // Both are needed: the pointer is the key in pictures_, and the reference is copied to
        // keep the picture alive.
        if (item.picture && item.pictureRef)
          zxw_picture(pictureId(item), px.a, px.b, px.c, px.d, px.tx, px.ty, hw, hh,
                      packRgba(item.color), item.fill);
        break;
      case DrawItem::Kind::Rect:
        zxw_rect(px.a, px.b, px.c, px.d, px.tx, px.ty, hw, hh, packRgba(item.color), item.fill);
        break;
      case DrawItem::Kind::Text: {
        if (!item.text || item.text->empty()) break;
        // The scale moves out of the transform into the box and font size. At scale 0.5 an
        // unturned 200 x 40 box with font size 30 becomes 100 x 20 with size 15, and the matrix
        // left is the identity.
        const float sx = px.scaleX(), sy = px.scaleY();
        // A text squeezed to nothing is skipped, which also keeps the divisions below from
        // dividing by zero.
        if (sx <= 0 || sy <= 0) break;
        // A turn without scale, y down: the text is laid out in pixels.
        zxw_text(item.text->data(), static_cast<int>(item.text->size()), px.a / sx, px.b / sx,
                 -px.c / sy, -px.d / sy, px.tx, px.ty, item.size.x * sx, item.size.y * sy,
                 std::max(4, static_cast<int>(std::lround(item.fontSize * sy))), item.bold,
                 item.wrap, alignCode(item.align), packRgba(item.color));
        break;
      }
    }
  }
  zxw_end_frame();
  // With a sweep every 60 draws, an unused picture goes 601 to 660 draws after its last use.
  if (frame_ % 60 == 0) forgetUnused();
}

int CanvasRenderer::pictureId(const DrawItem& item) {
  auto [it, added] = pictures_.try_emplace(item.picture);
  if (added) {
    it->second.id = nextId_++;
    it->second.keep = *item.pictureRef;
    ++uploaded_;
    // Pixels are sent only here, so a picture is taken as unchanging for as long as it is
    // uploaded.
    const auto bytes = canvasBytes(*item.picture);
    zxw_upload_picture(it->second.id, bytes.data(), item.picture->width(), item.picture->height());
  }
  it->second.lastUsed = frame_;
  return it->second.id;
}

void CanvasRenderer::applyClip(int clip, const view::DrawList& list,
                               const view::ViewMapping& mapping) {
  if (clip == currentClip_) return;
  currentClip_ = clip;
  const view::PixelRect canvas = mapping.canvas();
  // Starts from the whole canvas, so an item without a clip still cannot paint over the letterbox.
  float left = canvas.x, top = canvas.y, right = canvas.x + canvas.w, bottom = canvas.y + canvas.h;
  if (clip >= 0) {
    const view::ClipRect& c = list.clips()[static_cast<size_t>(clip)];
    const Vec2 tl = mapping.toPixels({c.left, c.top}), br = mapping.toPixels({c.right, c.bottom});
    // Rounds outward to keep partly covered pixels: edges at 10.4 and 50.2 become 10 and 51.
    left = std::max(left, std::floor(tl.x));
    top = std::max(top, std::floor(tl.y));
    right = std::min(right, std::ceil(br.x));
    bottom = std::min(bottom, std::ceil(br.y));
  }
  // A clip wholly off the canvas gives a negative size, which the bridge would read as no clip at
  // all; zero hides the item instead.
  zxw_clip(left, top, std::max(0.f, right - left), std::max(0.f, bottom - top));
}

void CanvasRenderer::forgetUnused() {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.lastUsed + kForgetPictureAfterFrames < frame_) {
      zxw_forget_picture(it->second.id);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zx::web
