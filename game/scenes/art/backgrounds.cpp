// Screen backgrounds and the menu's title.
#include <algorithm>
#include <cmath>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/glyphs.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// A deep gradient with a soft glow and faint scattered rings, like light on felt.
void backdrop(Canvas& cv, Rgba top, Rgba bottom, Rgba glow) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.clear(Paint::vertical(0, top, h, bottom));
  cv.circle(
      {w / 2, h * 0.42f}, w * 0.9f,
      Paint::radial({w / 2, h * 0.42f}, w * 0.9f, withAlpha(glow, 0.35f), withAlpha(glow, 0)));
  // The fixed seed makes the rings repeat on each paint, and the backgrounds, being the same size,
  // share one layout.
  uint32_t seed = 12345;
  auto next = [&] {
    // The generator relies on unsigned overflow wrapping round. Dropping the low 8 bits leaves 24,
    // and dividing by 2^24 gives a value from 0 up to, but not including, 1.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.f;
  };
  for (int k = 0; k < 26; ++k) {
    const P c{next() * w, next() * h};
    const float r = 20 + next() * 70;
    cv.ring(c, r, 3 + next() * 5, Paint::solid(withAlpha(white, 0.035f + next() * 0.03f)));
  }
}

void title(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  const Rgba dots[4] = {softRed, softGreen, softYellow, softBlue};
  for (int k = 0; k < 4; ++k) {
    // k - 1.5 centres the row of four: at a width of 900 the dots stand at x = 345, 415, 485 and
    // 555.
    const P c{w / 2 + (k - 1.5f) * 70, h * 0.14f};
    cv.circle({c.x, c.y + 3}, 22, Paint::solid(withAlpha(hex(0), 0.3f)), 4);
    cv.circle(c, 22, Paint::vertical(c.y - 22, lighter(dots[k], 0.3f), c.y + 22, dots[k]));
  }
  const P centre{w / 2, h * 0.62f};
  // The smaller of two limits wins: 0.46 of the picture's height, 138 at 300, or the height at
  // which the word fits the width less 70 pixels.
  const float height = std::min(h * 0.46f, (w - 70) / (strokeTextWidth("ZANDORIX", 1) + 0.12f));
  const float weight = height * 0.26f;
  // Three passes, back to front: a lowered shadow, a dark outline, the gradient face. The first
  // two are 14 heavier, so the outline shows around the face.
  strokeText(cv, "ZANDORIX", {centre.x, centre.y + 10}, height, weight + 14,
             Paint::solid(withAlpha(hex(0x05081A), 0.45f)));
  strokeText(cv, "ZANDORIX", centre, height, weight + 14, Paint::solid(hex(0x17204A)));
  strokeText(
      cv, "ZANDORIX", centre, height, weight,
      Paint::vertical(centre.y - height / 2, hex(0xFFF3B0), centre.y + height / 2, hex(0xFFA300)));
}

}  // namespace

void addBackgroundArt(PictureBook& book) {
  book["offline_menu_background"] = {
      1080, 1920, [](Canvas& cv) { backdrop(cv, hex(0x2A3FA8), hex(0x0D1440), hex(0x6C8CFF)); }};
  book["offline_background"] = {
      1080, 1920, [](Canvas& cv) { backdrop(cv, hex(0x1F6E5A), hex(0x0A2A2A), hex(0x5CE0B0)); }};
  book["match_background"] = {
      1080, 1920, [](Canvas& cv) { backdrop(cv, hex(0x24307A), hex(0x0B1035), hex(0x7A5CFF)); }};
  book["offline_menu_title"] = {900, 300, title};
}

}  // namespace zx::art
