/*
 * Turns texts into textures and keeps them for reuse across frames. get() looks a text up by hash,
 * checks the full text and style, and calls render() on a miss; render() lowers the font size
 * until the result fits the box. The cache owns the textures, so a returned sprite must not be
 * kept past endFrame(), which advances the frame counter and drops texts long unused.
 */
#include "engine/sdl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

#include "engine/sdl/fonts.h"

namespace zx::sdl {

namespace {

constexpr uint64_t kForgetTextAfterFrames = 600;

// Mixes the text with the style's fields. Equal hashes are not proof of equal texts, so get()
// still compares both in full.
uint64_t hashOf(std::string_view text, const TextStyle& s) {
  uint64_t h = std::hash<std::string_view>{}(text);
  for (uint64_t v : {uint64_t(s.pixelSize), uint64_t(s.bold), uint64_t(s.wrap), uint64_t(s.align),
                     uint64_t(s.color), uint64_t(s.boxWidth), uint64_t(s.boxHeight)})
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

int wrapAlignOf(TextAlign a) {
  switch (a) {
    case TextAlign::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_CENTER;
  }
}

// Measures the runs between spaces and line breaks at the font's current size: "New game\nExit"
// gives the widest of "New", "game" and "Exit". Empty runs are skipped, and a text without words
// gives 0.
int widestWord(TTF_Font* font, const std::string& s) {
  int widest = 0;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find_first_of(" \n", start);
    if (end == std::string::npos) end = s.size();
    if (end > start) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(font, s.substr(start, end - start).c_str(), &w, &h) == 0)
        widest = std::max(widest, w);
    }
    start = end + 1;
  }
  return widest;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer), fonts_(fonts) {}

TextCache::~TextCache() {
  for (auto& [k, e] : entries_)
    if (e.sprite.texture) SDL_DestroyTexture(e.sprite.texture);
}

TextSprite TextCache::get(std::string_view text, const TextStyle& style) {
  const uint64_t key = hashOf(text, style);
  auto it = entries_.find(key);
  if (it != entries_.end() && (it->second.text != text || !(it->second.style == style))) {
    // Same hash but another text or style: the old texture must be destroyed here, since erasing
    // the entry does not do it.
    if (it->second.sprite.texture) SDL_DestroyTexture(it->second.sprite.texture);
    entries_.erase(it);
    it = entries_.end();
  }
  // A failed render is stored as well, with a null texture, so it is not repeated each frame while
  // the text stays in use.
  if (it == entries_.end())
    it = entries_.emplace(key, Entry{std::string(text), style, render(text, style), frame_}).first;
  it->second.lastUsed = frame_;
  return it->second.sprite;
}

// Shrinks the size until the text fits its box (wrapped to its width when wrapping).
TextSprite TextCache::render(std::string_view text, const TextStyle& style) {
  const std::string s(text);
  // The colour is packed as RGBA, and each cast keeps the low byte: 0xff8000ff becomes 255, 128,
  // 0, 255.
  const SDL_Color color{static_cast<Uint8>(style.color >> 24),
                        static_cast<Uint8>(style.color >> 16), static_cast<Uint8>(style.color >> 8),
                        static_cast<Uint8>(style.color)};
  const bool multiLine = s.find('\n') != std::string::npos;
  int size = std::max(style.pixelSize, 4);
  SurfacePtr surface;
  for (int attempt = 0; attempt < 12; ++attempt) {
    TTF_Font* font = fonts_.font(size, style.bold);
    if (!font) return {};
    int w = 0, h = 0;
    if (!style.wrap && !multiLine && TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 &&
        style.boxWidth > 0 && w > style.boxWidth && size > 6) {
      // Text width grows roughly with font size, so one step gets close: size 40 at 300 pixels
      // wide in a 200 pixel box becomes 26. The next pass measures again.
      size = std::max(6, static_cast<int>(size * static_cast<float>(style.boxWidth) / w));
      continue;
    }
    // Wrapping breaks lines between words; a word wider than the box would be cut in two, so
    // the size comes down until the longest word fits.
    if (style.wrap && style.boxWidth > 0 && size > 6) {
      const int widest = widestWord(font, s);
      if (widest > style.boxWidth) {
        size = std::max(6, static_cast<int>(size * static_cast<float>(style.boxWidth) / widest));
        continue;
      }
    }
    // The alignment is a setting of the font object, so it is set again before rendering in case
    // another text changed it.
    TTF_SetFontWrappedAlign(font, wrapAlignOf(style.align));
    if ((style.wrap && style.boxWidth > 0) || multiLine) {
      // No box to wrap to (a zero-sized object): lines break only where the text says.
      const int wrapAt = style.wrap && style.boxWidth > 0 ? style.boxWidth : 0;
      surface.reset(
          TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), color, static_cast<Uint32>(wrapAt)));
    } else {
      surface.reset(TTF_RenderUTF8_Blended(font, s.c_str(), color));
    }
    if (!surface) {
      spdlog::warn("text \"{}\": {}", s, TTF_GetError());
      return {};
    }
    // Slight overshoot is accepted, 15 percent in height and 2 percent in width. Beyond that the
    // size drops by 12 percent a pass, 40 to 35 to 30, and at 8 or below the result is taken as it
    // is.
    const bool tooTall = style.boxHeight > 0 && surface->h > style.boxHeight * 1.15f;
    const bool tooWide = style.boxWidth > 0 && surface->w > style.boxWidth * 1.02f;
    if ((!tooTall && !tooWide) || size <= 8) break;
    size = std::max(8, static_cast<int>(size * 0.88f));
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface.get());
  if (!t) return {};
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return {t, surface->w, surface->h};
}

void TextCache::endFrame() {
  ++frame_;
  // Sweeping once in 60 frames keeps the cost low. A text last used in frame 1 survives the sweep
  // at 600, as 601 is not below 600, and goes at 660.
  if (frame_ % 60 != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastUsed + kForgetTextAfterFrames < frame_) {
      if (it->second.sprite.texture) SDL_DestroyTexture(it->second.sprite.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zx::sdl
