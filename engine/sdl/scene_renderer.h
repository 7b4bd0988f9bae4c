#pragma once
// Draws a view::DrawList with an SDL renderer (a window's or an off-screen software one): pictures
// with tint, opacity, rotation and radial fill, plain rectangles, and texts.

#include <SDL.h>

#include <memory>

#include "engine/sdl/text_cache.h"
#include "engine/sdl/texture_cache.h"
#include "engine/view/draw_list.h"
#include "engine/view/view_mapping.h"

namespace zx::sdl {

class FontLibrary;

struct DrawStats {
  int copies = 0;     // straight texture copies
  int modulated = 0;  // copies that scale or tint on the fly
  int geometry = 0;   // rotated, flipped or radially filled items
  int texts = 0;
  int rects = 0;
};

class SceneRenderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts);
  // Clears the target to the letterbox colour and draws the list into the canvas.
  void draw(const view::DrawList& list, const view::ViewMapping& mapping);
  const DrawStats& stats() const { return stats_; }
  TextureCache& textures() { return textures_; }
  TextCache& texts() { return texts_; }
  SDL_Renderer* sdl() const { return renderer_; }
  static constexpr Color kLetterbox = Color::rgb(0x101522);

 private:
  void drawPicture(const view::DrawItem& item, const view::Affine& px);
  void drawRect(const view::DrawItem& item, const view::Affine& px);
  void copyBanded(const Sprite& sprite, const SDL_FRect& dst);
  void drawText(const view::DrawItem& item, const view::Affine& px, float scale);
  void drawQuad(SDL_Texture* texture, const view::Affine& px, Vec2 half, SDL_Color color,
                float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  void drawFan(SDL_Texture* texture, const view::Affine& px, Vec2 half, SDL_Color color,
               float fill);
  void applyClip(int clip, const view::DrawList& list, const view::ViewMapping& mapping);

  SDL_Renderer* renderer_;
  TextureCache textures_;
  TextCache texts_;
  DrawStats stats_;
  int currentClip_ = -2;
  SDL_Rect canvasRect_{};
  SDL_Vertex vertices_[16];
  int indices_[42];
};

}  // namespace zx::sdl
