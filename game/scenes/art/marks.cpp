// What tells the seats apart besides their colour, for players who see colours alike: a letter
// per colour on a light disc (R, G, B, Y), the count badge of a crowded square, the plates of the
// turn banner and the notices, and the spark of a win.
#include "game/scenes/art/marks.h"

#include <string>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/glyphs.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

using namespace palette;

char colourLetter(std::string_view word) {
  return word.empty() ? '?' : static_cast<char>(word[0] - 'a' + 'A');
}

void paintColourLetter(Canvas& cv, P c, float r, char letter) {
  cv.circle({c.x, c.y + r * 0.07f}, r * 1.04f, Paint::solid(withAlpha(hex(0), 0.35f)), r * 0.1f);
  cv.circle(c, r, Paint::solid(white));
  cv.ring(c, r, r * 0.14f, Paint::solid(ink));
  const char text[2] = {letter, 0};
  strokeText(cv, text, c, r * 1.14f, r * 0.25f, Paint::solid(ink));
}

namespace {

void colourMark(Canvas& cv, std::string_view word) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  paintColourLetter(cv, {c, c}, s * 0.44f, colourLetter(word));
}

void countBadge(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.04f}, s * 0.46f, Paint::solid(withAlpha(hex(0), 0.4f)), s * 0.05f);
  cv.circle({c, c}, s * 0.44f, Paint::solid(ink));
  cv.ring({c, c}, s * 0.44f, s * 0.08f, Paint::solid(white));
}

void plate(Canvas& cv, Rgba fill) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(3, 5, w - 3, h - 1, h * 0.45f, Paint::solid(withAlpha(hex(0), 0.3f)), 4);
  cv.roundRect(3, 3, w - 3, h - 4, h * 0.45f, Paint::solid(fill));
  cv.roundRectRing(3, 3, w - 3, h - 4, h * 0.45f, 3, Paint::solid(withAlpha(white, 0.85f)));
}

void spark(Canvas& cv, Rgba colour) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.star({c, c}, s * 0.48f, s * 0.2f, 5, Paint::solid(withAlpha(white, 0.6f)), s * 0.05f);
  cv.star({c, c}, s * 0.42f, s * 0.17f, 5, Paint::solid(colour));
}

}  // namespace

void addMarkArt(PictureBook& book) {
  for (const char* word : {"red", "green", "blue", "yellow"}) {
    const std::string w = word;
    book["mark_" + w] = {64, 64, [w](Canvas& cv) { colourMark(cv, w); }};
  }
  book["count_badge"] = {64, 64, countBadge};
  book["banner_plate"] = {400, 80, [](Canvas& cv) { plate(cv, withAlpha(navyDeep, 0.88f)); }};
  book["notice_plate"] = {560, 80, [](Canvas& cv) { plate(cv, withAlpha(ink, 0.9f)); }};
  const std::pair<const char*, Rgba> sparks[] = {
      {"spark_gold", gold}, {"spark_red", cherry}, {"spark_blue", sky}, {"spark_green", grass}};
  for (const auto& [name, c] : sparks) {
    const Rgba colour = c;
    book[name] = {48, 48, [colour](Canvas& cv) { spark(cv, colour); }};
  }
}

}  // namespace zx::art
