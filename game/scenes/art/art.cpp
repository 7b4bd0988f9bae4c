/*
 * Turns names into shared pictures and sounds. Two books of recipes are filled once, on first use;
 * picture and sound look in their cache first, then in the book, and store what they build, so
 * later calls with that name return the same object. One mutex guards both caches. Unknown names
 * are cached too, so each function logs its warning once per name.
 */
#include "game/scenes/art/art.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <string>

#include "game/scenes/art/catalogue.h"

namespace zx::art {

namespace {

std::mutex cacheMutex;

// Loud on purpose: a name nobody drew shows as a magenta and black checkerboard.
PictureSpec placeholder() {
  // Tiles are 16 pixels wide, four by four: at (16, 0) the sum is 1, odd, so magenta; at (16, 16)
  // it is 2, so black.
  return {64, 64, [](Canvas& c) {
            for (int y = 0; y < c.height(); ++y)
              for (int x = 0; x < c.width(); ++x)
                c.blend(x, y, ((x / 16 + y / 16) % 2) ? hex(0xFF00FF) : hex(0x000000));
          }};
}

}  // namespace

const PictureBook& pictureBook() {
  static const PictureBook book = [] {
    PictureBook b;
    addMatchFindingArt(b);
    addBoardArt(b);
    addPawnArt(b);
    addDiceArt(b);
    addAvatarArt(b);
    addEmojiArt(b);
    addUiArt(b);
    addBackgroundArt(b);
    addMarkArt(b);
    addMenuArt(b);
    addEconomyArt(b);
    addFriendsArt(b);
    return b;
  }();
  return book;
}

const SoundBook& soundBook() {
  static const SoundBook book = [] {
    SoundBook b;
    addSounds(b);
    return b;
  }();
  return book;
}

PictureRef picture(std::string_view name) {
  static std::map<std::string, PictureRef, std::less<>> cache;
  std::lock_guard lock(cacheMutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto& book = pictureBook();
  auto spec = book.find(name);
  PictureSpec chosen;
  if (spec == book.end()) {
    spdlog::warn("art: no picture named \"{}\"", name);
    chosen = placeholder();
  } else {
    chosen = spec->second;
  }
  // The painter keeps its own copy of paint, because chosen ends with this call while the picture
  // lives on in the cache.
  auto pic = std::make_shared<const Picture>(
      std::string(name), chosen.width, chosen.height,
      [paint = chosen.paint](int w, int h, std::vector<uint32_t>& px) {
        Canvas canvas(w, h, px);
        if (paint) paint(canvas);
      });
  cache.emplace(std::string(name), pic);
  return pic;
}

SoundRef sound(std::string_view name) {
  static std::map<std::string, SoundRef, std::less<>> cache;
  std::lock_guard lock(cacheMutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto& book = soundBook();
  auto spec = book.find(name);
  // The default is 0.05 seconds with an empty synth, which the check below skips, leaving the
  // samples untouched.
  SoundSpec chosen{0.05f, {}};
  if (spec == book.end())
    spdlog::warn("art: no sound named \"{}\"", name);
  else
    chosen = spec->second;
  auto clip = std::make_shared<const SoundClip>(
      std::string(name), chosen.seconds,
      [synth = chosen.synth](int rate, std::vector<int16_t>& out) {
        if (synth) synth(rate, out);
      });
  cache.emplace(std::string(name), clip);
  return clip;
}

}  // namespace zx::art
