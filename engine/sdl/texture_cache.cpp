/*
 * Keeps pictures as textures in two maps: bases_ at the picture's own size, and prepared_ with
 * size, tint and quarter turns already applied. get() prefers a prepared copy and falls back to
 * the base while the requested key has not yet held still. Both maps share the byte count bytes_
 * and the frame counter. endFrame() must follow each drawn frame, since it moves that counter on
 * and evicts what is old or over budget.
 */
#include "engine/sdl/texture_cache.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/sdl/pixel_ops.h"

namespace zx::sdl {

namespace {
constexpr uint64_t kForgetTextureAfterFrames = 1800;  // about half a minute at 60 frames a second
constexpr uint64_t kSqueezeAfterFrames = 2;
}  // namespace

size_t SpriteKeyHash::operator()(const SpriteKey& k) const {
  size_t h = std::hash<const void*>{}(k.picture);
  for (uint64_t v :
       {uint64_t(k.width), uint64_t(k.height), uint64_t(k.tint), uint64_t(k.quarterTurns)})
    h ^= std::hash<uint64_t>{}(v) + 0x9e3779b9 + (h << 6) + (h >> 2);
  return h;
}

uint32_t packTint(Color c) {
  // Clamps and rounds to a byte: 0.5 becomes 128 and 1 becomes 255, so opaque white packs to
  // 0xffffffff, the value get() treats as no tint.
  auto q = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return (q(c.r) << 24) | (q(c.g) << 16) | (q(c.b) << 8) | q(c.a);
}

TextureCache::TextureCache(SDL_Renderer* renderer, size_t budgetBytes)
    : renderer_(renderer), budget_(budgetBytes) {}

TextureCache::~TextureCache() {
  for (auto& [k, e] : bases_) release(e);
  for (auto& [k, e] : prepared_) release(e);
}

// Must run once per entry, just before the entry is erased or the cache is destroyed. The min
// keeps the unsigned total from wrapping below zero.
void TextureCache::release(Entry& e) {
  if (e.texture) SDL_DestroyTexture(e.texture);
  e.texture = nullptr;
  bytes_ -= std::min(bytes_, e.bytes);
}

SDL_Texture* TextureCache::upload(const uint32_t* argb, int w, int h, bool opaque) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) {
    spdlog::error("texture {}x{}: {}", w, h, SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, argb, w * 4);
  SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return t;
}

TextureCache::Entry* TextureCache::base(const PictureRef& ref) {
  auto it = bases_.find(ref.get());
  if (it == bases_.end()) {
    it = bases_.emplace(ref.get(), uploaded(ref, toArgb(*ref))).first;
  }
  it->second.lastUsed = frame_;
  // The pointer stays good while other entries are added, because unordered_map does not move its
  // elements, but not after an eviction.
  return &it->second;
}

TextureCache::Entry* TextureCache::prepared(const PictureRef& ref, const SpriteKey& key) {
  if (auto it = prepared_.find(key); it != prepared_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!prepareCopies_ || key.width <= 0 || key.height <= 0 || key.width > 4096 || key.height > 4096)
    return nullptr;
  // Only sizes that hold still are worth a copy: a pulsing pawn would make one every frame.
  auto [pit, fresh] = pending_.try_emplace(key);
  Pending& p = pit->second;
  if (!fresh && p.lastSeen == frame_) return nullptr;  // counted already this frame (shared key)
  // Counts consecutive frames: a key seen in frames 10 and 11 gets its copy in 11, while one seen
  // in 10 and 12 starts again at 1.
  p.frames = (!fresh && p.lastSeen + 1 == frame_) ? p.frames + 1 : 1;
  p.lastSeen = frame_;
  if (p.frames < 2) return nullptr;
  // The reference p is dead after this erase.
  pending_.erase(pit);
  Color tint{((key.tint >> 24) & 0xff) / 255.f, ((key.tint >> 16) & 0xff) / 255.f,
             ((key.tint >> 8) & 0xff) / 255.f, (key.tint & 0xff) / 255.f};
  PixelBuffer px = prepare(*ref, key.width, key.height, tint, key.quarterTurns);
  return &prepared_.emplace(key, uploaded(ref, px)).first->second;
}

TextureCache::Entry TextureCache::uploaded(const PictureRef& ref, const PixelBuffer& px) {
  Entry e{ref,
          upload(px.argb.data(), px.width, px.height, px.opaque),
          px.width,
          px.height,
          px.bandTop,
          px.bandBottom,
          px.argb.size() * 4,
          frame_};
  // Counted at 4 bytes a pixel even if the upload failed; release() subtracts the same amount, so
  // the total stays balanced.
  bytes_ += e.bytes;
  return e;
}

Sprite TextureCache::get(const PictureRef& ref, const SpriteKey& key) {
  // A copy whose upload failed has no texture, so the base picture is used instead.
  if (Entry* p = prepared(ref, key); p && p->texture)
    return {p->texture, p->width, p->height, true, p->bandTop, p->bandBottom};
  Entry* b = base(ref);
  const bool exact = key.quarterTurns == 0 && key.tint == 0xffffffffu && b->width == key.width &&
                     b->height == key.height;
  return {b->texture, b->width, b->height, exact, b->bandTop, b->bandBottom};
}

void TextureCache::endFrame() {
  ++frame_;
  if (frame_ % 60 == 0) {
    // Until the counter passes the limit the threshold is 0, which evicts nothing; a plain
    // subtraction would wrap around.
    evict(frame_ > kForgetTextureAfterFrames ? frame_ - kForgetTextureAfterFrames : 0);
    for (auto it = pending_.begin(); it != pending_.end();)
      it = it->second.lastSeen + 2 < frame_ ? pending_.erase(it) : std::next(it);
  }
  // With the counter now at 100, entries last used in frame 97 or earlier go. Those from 98 and 99
  // stay, even if the total is still over budget.
  if (bytes_ > budget_) evict(frame_ - kSqueezeAfterFrames);
}

void TextureCache::evict(uint64_t olderThan) {
  auto sweep = [&](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      if (it->second.lastUsed < olderThan) {
        release(it->second);
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(prepared_);
  sweep(bases_);
}

}  // namespace zx::sdl
