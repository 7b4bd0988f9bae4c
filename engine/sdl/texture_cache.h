#pragma once
// Textures for pictures, per renderer. A picture gets one texture at its own size; a picture
// drawn at the same size, tint and quarter turn two frames running also gets a prepared copy
// (resampled, tinted, turned), so the steady frames of a match are plain copies, which SDL's
// software renderer does fastest. Unused textures go after a while, the largest budget first.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace zx::sdl {

struct PixelBuffer;

struct SpriteKey {
  const Picture* picture = nullptr;
  int width = 0, height = 0;    // drawn size in pixels, before the turn
  uint32_t tint = 0xffffffffu;  // RGBA8, white: none
  int quarterTurns = 0;
  bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
  size_t operator()(const SpriteKey& k) const;
};

struct Sprite {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  bool prepared = false;            // size, tint and turn are baked in: copy without modulation
  int bandTop = 0, bandBottom = 0;  // opaque rows (see PixelBuffer), texture pixels
};

class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer, size_t budgetBytes = 96u << 20);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The best texture for drawing `ref` as `key` this frame. Texture null only when SDL fails.
  Sprite get(const PictureRef& ref, const SpriteKey& key);
  // Called once per frame: counts frames and lets textures unused for long go.
  void endFrame();
  size_t bytes() const { return bytes_; }
  size_t textureCount() const { return bases_.size() + prepared_.size(); }
  // Prepared copies are made only when allowed (off for benchmarks of the plain path).
  void setPrepareCopies(bool on) { prepareCopies_ = on; }

 private:
  struct Entry {
    PictureRef holder;  // keeps the picture (and so its address) alive while cached
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int bandTop = 0, bandBottom = 0;
    size_t bytes = 0;
    uint64_t lastUsed = 0;
  };
  struct Pending {
    uint64_t lastSeen = 0;
    int frames = 0;
  };
  Entry* base(const PictureRef& ref);
  Entry* prepared(const PictureRef& ref, const SpriteKey& key);
  SDL_Texture* upload(const uint32_t* argb, int w, int h, bool opaque);
  // Uploads the pixels and counts them against the cache budget.
  Entry uploaded(const PictureRef& ref, const PixelBuffer& px);
  void evict(uint64_t olderThan);
  void release(Entry& e);

  SDL_Renderer* renderer_;
  size_t budget_;
  size_t bytes_ = 0;
  uint64_t frame_ = 1;
  bool prepareCopies_ = true;
  std::unordered_map<const Picture*, Entry> bases_;
  std::unordered_map<SpriteKey, Entry, SpriteKeyHash> prepared_;
  std::unordered_map<SpriteKey, Pending, SpriteKeyHash> pending_;
};

uint32_t packTint(Color c);

}  // namespace zx::sdl
