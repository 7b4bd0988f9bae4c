#include "game/scenes/art/art.h"

#include <map>
#include <string>

namespace zx::art {

// Placeholder catalogue until the art is drawn: every name maps to a flat magenta square.
PictureRef picture(std::string_view name) {
  static std::map<std::string, PictureRef, std::less<>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto pic = std::make_shared<const Picture>(std::string(name), 64, 64, [](int, int, std::vector<uint32_t>& px) {
    for (auto& p : px) p = 0xff00ffffu;
  });
  cache.emplace(std::string(name), pic);
  return pic;
}

SoundRef sound(std::string_view name) {
  static std::map<std::string, SoundRef, std::less<>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto clip = std::make_shared<const SoundClip>(std::string(name), 0.05f, [](int, std::vector<int16_t>&) {});
  cache.emplace(std::string(name), clip);
  return clip;
}

}  // namespace zx::art
