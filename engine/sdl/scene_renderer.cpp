/*
 * Paints a draw list with SDL, item by item in list order, so later items cover earlier ones. Each
 * item's world transform is joined with the mapping's into one transform to pixels, whose shape
 * picks the route: upright and quarter-turned items use plain copies and fills, while other angles
 * and partial fills go through drawQuad() and drawFan() as triangles. Pictures and texts come as
 * textures from textures_ and texts_. stats_ counts the work of the current frame, and vertices_
 * and indices_ are scratch space reused by each shape.
 */
#include "engine/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>

namespace zx::sdl {

using view::Affine;
using view::ClipRect;
using view::DrawItem;
using view::DrawList;
using view::PixelRect;
using view::ViewMapping;

namespace {

SDL_Color toSdl(Color c) {
  // Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
  auto q = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// Reference space to pixels, as an affine transform.
Affine pixelAffine(const ViewMapping& m) {
  // The vertical scale is negated because reference space has y up and pixels have y down. With
  // scale 2 and the origin at (500, 300), the point (10, 20) lands on (520, 260).
  const Vec2 origin = m.toPixels({0, 0});
  return {m.scale(), 0, 0, -m.scale(), origin.x, origin.y};
}

bool near(float v, float target) { return std::fabs(v - target) < 1e-3f; }

// Quarter turns (counter-clockwise on screen) of a transform that is a pure, unflipped multiple
// of 90 degrees; -1 otherwise.
int quarterTurnsOf(const Affine& px) {
  // Dividing by the lengths of both transformed axes removes the scale, so unevenly stretched
  // items still count as quarter turns. An axis of zero length has no direction and gives -1.
  const float sx = std::sqrt(px.a * px.a + px.b * px.b), sy = std::sqrt(px.c * px.c + px.d * px.d);
  if (sx <= 0 || sy <= 0) return -1;
  const float a = px.a / sx, b = px.b / sx, c = px.c / sy, d = px.d / sy;
  // Pixel space has y down: an unrotated transform has a = 1, d = -1.
  if (near(a, 1) && near(b, 0) && near(c, 0) && near(d, -1)) return 0;
  // After one turn the item's x axis points up the screen, which is b = -1 with y down. Mirrored
  // transforms match none of the four cases.
  if (near(a, 0) && near(b, -1) && near(c, -1) && near(d, 0)) return 1;
  if (near(a, -1) && near(b, 0) && near(c, 0) && near(d, 1)) return 2;
  if (near(a, 0) && near(b, 1) && near(c, 1) && near(d, 0)) return 3;
  return -1;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer), textures_(renderer), texts_(renderer, fonts) {}

void SceneRenderer::draw(const DrawList& list, const ViewMapping& mapping) {
  stats_ = {};
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Color box = toSdl(kLetterbox);
  SDL_SetRenderDrawColor(renderer_, box.r, box.g, box.b, 255);
  SDL_RenderClear(renderer_);
  const PixelRect c = mapping.canvas();
  canvasRect_ = {static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)),
                 static_cast<int>(std::lround(c.w)), static_cast<int>(std::lround(c.h))};
  // The canvas may have moved since the last frame, so the remembered index must not match and
  // keep an old rectangle in force.
  currentClip_ = -2;
  const Affine toPx = pixelAffine(mapping);
  for (const DrawItem& item : list.items()) {
    applyClip(item.clip, list, mapping);
    // The right-hand transform applies first: from the item's own units to reference space, then
    // to pixels.
    const Affine px = toPx * item.world;
    switch (item.kind) {
      case DrawItem::Kind::Picture:
        drawPicture(item, px);
        break;
      case DrawItem::Kind::Rect:
        drawRect(item, px);
        break;
      case DrawItem::Kind::Text:
        drawText(item, px, mapping.scale());
        break;
    }
  }
  textures_.endFrame();
  texts_.endFrame();
}

// Does nothing while consecutive items share a clip. A negative index stands for the whole canvas,
// and other clips are cut to it, so items stay out of the letterbox bars.
void SceneRenderer::applyClip(int clip, const DrawList& list, const ViewMapping& mapping) {
  if (clip == currentClip_) return;
  currentClip_ = clip;
  SDL_Rect r = canvasRect_;
  if (clip >= 0) {
    const ClipRect& cr = list.clips()[static_cast<size_t>(clip)];
    const Vec2 tl = mapping.toPixels({cr.left, cr.top}),
               br = mapping.toPixels({cr.right, cr.bottom});
    // The corner rounds down and the size up: an edge pair of 10.4 and 20.6 gives x = 10 and a
    // width of 11, reaching 21.
    SDL_Rect inner{static_cast<int>(std::floor(tl.x)), static_cast<int>(std::floor(tl.y)),
                   static_cast<int>(std::ceil(br.x - tl.x)),
                   static_cast<int>(std::ceil(br.y - tl.y))};
    // Without overlap an empty rectangle is set, which hides the item; null would turn clipping
    // off.
    if (!SDL_IntersectRect(&r, &inner, &r)) r = {0, 0, 0, 0};
  }
  SDL_RenderSetClipRect(renderer_, &r);
}

void SceneRenderer::drawPicture(const DrawItem& item, const Affine& px) {
  const float sx = px.scaleX(), sy = px.scaleY();
  // Measured before any turn; odd turns swap the two sides further down.
  const int w = static_cast<int>(std::lround(item.size.x * sx)),
            h = static_cast<int>(std::lround(item.size.y * sy));
  if (w <= 0 || h <= 0) return;
  const int turns = quarterTurnsOf(px);
  // Only a whole picture at a quarter turn can be copied as a rectangle. Otherwise the sprite is
  // requested unturned, because the vertices carry the rotation.
  const bool plain = turns >= 0 && item.fill >= 1;
  SpriteKey key{item.picture, w, h, packTint(item.color), plain ? turns : 0};
  const Sprite sprite = textures_.get(*item.pictureRef, key);
  if (!sprite.texture) return;
  // A prepared sprite already contains the tint, so white keeps it from being applied twice.
  const SDL_Color tint = sprite.prepared ? SDL_Color{255, 255, 255, 255} : toSdl(item.color);
  const Vec2 half{item.size.x / 2, item.size.y / 2};
  if (item.fill < 1) {
    drawFan(sprite.texture, px, half, tint, item.fill);
    return;
  }
  if (!plain) {
    drawQuad(sprite.texture, px, half, tint);
    return;
  }
  const Vec2 centre = px.apply({0, 0});
  const bool odd = turns % 2 == 1;
  // A 100 x 40 picture turned once covers 40 x 100 pixels around the same centre.
  const float dw = static_cast<float>(odd ? h : w), dh = static_cast<float>(odd ? w : h);
  const SDL_FRect dst{centre.x - dw / 2, centre.y - dh / 2, dw, dh};
  if (sprite.prepared) {
    SDL_SetTextureColorMod(sprite.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(sprite.texture, 255);
    copyBanded(sprite, dst);
    ++stats_.copies;
    return;
  }
  SDL_SetTextureColorMod(sprite.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(sprite.texture, tint.a);
  if (turns == 0) {
    SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &dst);
  } else {
    // This texture is not turned yet, so SDL gets the unturned rectangle and rotates it about its
    // centre. SDL's angles run clockwise, hence the minus sign.
    const SDL_FRect unturned{centre.x - w / 2.f, centre.y - h / 2.f, static_cast<float>(w),
                             static_cast<float>(h)};
    SDL_RenderCopyExF(renderer_, sprite.texture, nullptr, &unturned, -90.0 * turns, nullptr,
                      SDL_FLIP_NONE);
  }
  ++stats_.modulated;
}

// A large sprite opaque but for its rim: the opaque band of rows is copied without blending
// (several times faster in software), the rest blended. Copies are queued with the blend mode
// in force when they are made.
void SceneRenderer::copyBanded(const Sprite& sprite, const SDL_FRect& dst) {
  const int band = sprite.bandBottom - sprite.bandTop;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(sprite.texture, &mode);
  // Splitting costs extra copies, so it needs a band of at least 64 rows that fills three quarters
  // of the height. In a sprite 100 rows high, 80 rows pass (320 against 300) and 70 do not.
  if (mode == SDL_BLENDMODE_NONE || band < 64 || band * 4 < sprite.height * 3 ||
      sprite.width < 64) {
    SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &dst);
    return;
  }
  const SDL_Rect top{0, 0, sprite.width, sprite.bandTop};
  const SDL_Rect mid{0, sprite.bandTop, sprite.width, band};
  const SDL_Rect bottom{0, sprite.bandBottom, sprite.width, sprite.height - sprite.bandBottom};
  auto part = [&](const SDL_Rect& src) {
    if (src.h <= 0) return;
    // Source rows serve directly as pixel offsets, so dst must have the sprite's own size, as it
    // does for prepared sprites.
    const SDL_FRect d{dst.x, dst.y + static_cast<float>(src.y), dst.w, static_cast<float>(src.h)};
    SDL_RenderCopyF(renderer_, sprite.texture, &src, &d);
  };
  part(top);
  part(bottom);
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_NONE);
  part(mid);
  // The texture is used again, and its rim would lose its transparency if blending stayed off.
  SDL_SetTextureBlendMode(sprite.texture, SDL_BLENDMODE_BLEND);
}

void SceneRenderer::drawRect(const DrawItem& item, const Affine& px) {
  const SDL_Color c = toSdl(item.color);
  const Vec2 half{item.size.x / 2, item.size.y / 2};
  ++stats_.rects;
  if (item.fill < 1) return drawFan(nullptr, px, half, c, item.fill);
  if (quarterTurnsOf(px) < 0) return drawQuad(nullptr, px, half, c);
  // Two opposite corners are enough, but a turn may swap which is left or upper, hence the minimum
  // and absolute values below.
  const Vec2 a = px.apply({-half.x, half.y}), b = px.apply({half.x, -half.y});
  const SDL_FRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                    std::fabs(b.y - a.y)};
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &r);
}

void SceneRenderer::drawText(const DrawItem& item, const Affine& px, float scale) {
  const float sx = px.scaleX(), sy = px.scaleY();
  TextStyle style;
  // Small text is kept at 4 pixels or more, so the font is never asked for size 0.
  style.pixelSize = std::max(4, static_cast<int>(std::lround(item.fontSize * sy)));
  style.bold = item.bold;
  style.wrap = item.wrap;
  style.align = item.align;
  style.color = packTint(item.color);
  style.boxWidth = static_cast<int>(std::lround(item.size.x * sx));
  style.boxHeight = static_cast<int>(std::lround(item.size.y * sy));
  const TextSprite sprite = texts_.get(*item.text, style);
  if (!sprite.texture) return;
  (void)scale;
  ++stats_.texts;
  // Placed in the object's own units: aligned across the box, centred down it.
  const float tw = sprite.width / sx, th = sprite.height / sy;
  float left = -tw / 2;
  if (item.align == TextAlign::Left) left = -item.size.x / 2;
  if (item.align == TextAlign::Right) left = item.size.x / 2 - tw;
  const Affine local = px * Affine{1, 0, 0, 1, left + tw / 2, 0};
  if (quarterTurnsOf(px) == 0) {
    const Vec2 c = local.apply({0, 0});
    // Whole pixel positions and the sprite's own size keep upright text from being resampled and
    // blurred.
    const SDL_FRect dst{std::round(c.x - sprite.width / 2.f), std::round(c.y - sprite.height / 2.f),
                        static_cast<float>(sprite.width), static_cast<float>(sprite.height)};
    SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &dst);
    return;
  }
  drawQuad(sprite.texture, local, {tw / 2, th / 2}, SDL_Color{255, 255, 255, 255});
}

void SceneRenderer::drawQuad(SDL_Texture* texture, const Affine& px, Vec2 half, SDL_Color color,
                             float u0, float v0, float u1, float v1) {
  // Corners run clockwise from the top left. Local y points up, so the top edge is +half.y and
  // takes texture row v0.
  const Vec2 p[4] = {px.apply({-half.x, half.y}), px.apply({half.x, half.y}),
                     px.apply({half.x, -half.y}), px.apply({-half.x, -half.y})};
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) vertices_[i] = {{p[i].x, p[i].y}, color, {uv[i][0], uv[i][1]}};
  static constexpr int quad[6] = {0, 1, 2, 0, 2, 3};
  if (texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  } else {
    // Untextured triangles use the renderer's blend mode, which drawRect() may have left at none.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderGeometry(renderer_, texture, vertices_, 4, quad, 6);
  ++stats_.geometry;
}

// A clockwise sweep from the top over `fill` of the turn, as a fan from the centre whose rim
// follows the rectangle's edge (so a square picture is cut exactly, corners included).
void SceneRenderer::drawFan(SDL_Texture* texture, const Affine& px, Vec2 half, SDL_Color color,
                            float fill) {
  if (fill <= 0) return;
  const float end = fill * 360.f;
  // Angles are clockwise from the top, and this one points at the top right corner. A square gives
  // 45, so the corners lie at 45, 135, 225 and 315.
  const float cornerAngle = std::atan2(half.x, half.y) * 180.f / 3.14159265f;
  const float corners[4] = {cornerAngle, 180 - cornerAngle, 180 + cornerAngle, 360 - cornerAngle};
  auto rim = [&](float deg) {
    const float r = deg * 3.14159265f / 180.f;
    const float dx = std::sin(r), dy = std::cos(r);
    // The ray leaves the rectangle at whichever edge it meets first. The huge value stands for an
    // edge it runs parallel to, avoiding a division by nearly zero.
    const float t = std::min(std::fabs(dx) > 1e-6f ? half.x / std::fabs(dx) : 1e9f,
                             std::fabs(dy) > 1e-6f ? half.y / std::fabs(dy) : 1e9f);
    return Vec2{dx * t, dy * t};
  };
  auto vertex = [&](Vec2 local) {
    const Vec2 p = px.apply(local);
    return SDL_Vertex{
        {p.x, p.y}, color, {local.x / (2 * half.x) + 0.5f, 0.5f - local.y / (2 * half.y)}};
  };
  int n = 0;
  vertices_[n++] = vertex({0, 0});
  vertices_[n++] = vertex(rim(0));
  // Only corners already swept are added. Half a turn on a square takes the centre, 0, 45, 135 and
  // 180 degrees: five vertices, three triangles. With all four corners it is seven vertices and
  // fifteen indices, which the member arrays must hold.
  for (float c : corners)
    if (c < end) vertices_[n++] = vertex(rim(c));
  vertices_[n++] = vertex(rim(end));
  int k = 0;
  for (int i = 1; i + 1 < n; ++i) indices_[k++] = 0, indices_[k++] = i, indices_[k++] = i + 1;
  if (texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderGeometry(renderer_, texture, vertices_, n, indices_, k);
  ++stats_.geometry;
}

}  // namespace zx::sdl
