#pragma once
// Rendered texts, per renderer: one texture per text, style, colour and box, made once with
// SDL_ttf. Texts too big for their box are set smaller until they fit, so labels never spill.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace zx::sdl {

class FontLibrary;

struct TextStyle {
  int pixelSize = 40;
  bool bold = false;
  bool wrap = true;
  TextAlign align = TextAlign::Center;
  uint32_t color = 0xffffffffu;     // RGBA8
  int boxWidth = 0, boxHeight = 0;  // pixels
  bool operator==(const TextStyle&) const = default;
};

struct TextSprite {
  SDL_Texture* texture = nullptr;  // null: nothing to draw
  int width = 0, height = 0;
};

class TextCache {
 public:
  TextCache(SDL_Renderer* renderer, FontLibrary& fonts);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  TextSprite get(std::string_view text, const TextStyle& style);
  void endFrame();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string text;
    TextStyle style;
    TextSprite sprite;
    uint64_t lastUsed = 0;
  };
  TextSprite render(std::string_view text, const TextStyle& style);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  uint64_t frame_ = 1;
  // By a hash of text and style; a (vanishingly rare) collision just renders again.
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace zx::sdl
