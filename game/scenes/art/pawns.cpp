// Pawns: the match's grey pawns (tinted with the seat colour by the screen), the pass-and-play
// pawns in their colours, the double pawn of a joint and the highlight ring.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/marks.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// light and dark are the two ends of the shading gradient, rim is the outline. The two flags let
// one drawing routine produce the base, the upper part or the whole pawn.
struct PawnLook {
  Rgba light, dark, rim;
  bool withBase = true, withTop = true;
};

// Approximate signed distance, negative inside: the point is scaled to a unit circle and the
// result scaled back by the smaller radius. The zero line is exact, but distances along the longer
// axis come out short: with radii 36 and 13, a point 72 from the centre along x gives 13, not 36.
float sdEllipse(float x, float y, P c, float rx, float ry) {
  const float dx = (x - c.x) / rx, dy = (y - c.y) / ry;
  return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

// A classic pawn in the box (x, y, s): base disc, bell-shaped body, collar and head.
void pawn(Canvas& cv, float x, float y, float s, const PawnLook& look) {
  // Maps fractions of the box to canvas coordinates, so the whole figure scales with s.
  auto u = [&](float fx, float fy) { return P{x + fx * s, y + fy * s}; };
  const P baseC = u(0.5f, 0.83f), collarC = u(0.5f, 0.43f), headC = u(0.5f, 0.27f);
  const std::vector<P> body{u(0.39f, 0.42f), u(0.61f, 0.42f), u(0.78f, 0.82f), u(0.22f, 0.82f)};
  auto top = [&](float px, float py) {
    // The minimum joins body, collar and head into one shape, so the rim runs round the outside
    // only and not between the parts. Taking 0.03 * s off the polygon's distance swells it and
    // rounds its corners.
    return std::min({sdPolygon(px, py, body) - 0.03f * s,
                     sdEllipse(px, py, collarC, 0.17f * s, 0.055f * s),
                     Canvas::dist(px, py, headC) - 0.17f * s});
  };
  auto base = [&](float px, float py) { return sdEllipse(px, py, baseC, 0.36f * s, 0.13f * s); };
  // Small pawns keep a visible outline: the 1.5 floor takes over below a box of about 33.
  const float rim = std::max(1.5f, 0.045f * s);
  if (look.withBase) {
    cv.ellipse({baseC.x, baseC.y + 0.05f * s}, 0.4f * s, 0.14f * s,
               Paint::solid(withAlpha(hex(0), 0.3f)), 0.05f * s);
    // Subtracting rim grows the shape outwards; the fill that follows covers all but that outer
    // band. The base comes before the top, so the body stands in front of it.
    cv.fill(
        x, y, x + s, y + s, [&](float px, float py) { return base(px, py) - rim; },
        Paint::solid(look.rim));
    cv.fill(x, y, x + s, y + s, base,
            Paint::vertical(baseC.y - 0.13f * s, look.light, baseC.y + 0.13f * s, look.dark));
  }
  if (look.withTop) {
    cv.fill(
        x, y, x + s, y + s, [&](float px, float py) { return top(px, py) - rim; },
        Paint::solid(look.rim));
    cv.fill(x, y, x + s, y + s, top,
            Paint::linear(u(0.3f, 0.1f), look.light, u(0.75f, 0.85f), look.dark));
    cv.circle(u(0.45f, 0.22f), 0.06f * s, Paint::solid(withAlpha(white, 0.75f)), 0.03f * s);
    cv.capsule(u(0.4f, 0.5f), u(0.33f, 0.74f), 0.035f * s, Paint::solid(withAlpha(white, 0.45f)),
               0.02f * s);
  }
}

// Grey, so the seat colour multiplies into it; the lightest grey becomes the seat colour.
const PawnLook kGrey{hex(0xFFFFFF), hex(0xA6A6A6), hex(0x3A3A3A)};

PawnLook coloured(Rgba c) { return {lighter(c, 0.3f), darker(c, 0.18f), darker(c, 0.6f)}; }

// White and orange on a dark edge, with a soft halo: it reads on the white yard discs, on the track
// and on every seat colour.
void highlightRing(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.ring({c, c}, s * 0.4f, s * 0.19f, Paint::solid(withAlpha(gold, 0.4f)), s * 0.08f);
  cv.ring({c, c}, s * 0.4f, s * 0.14f, Paint::solid(navyDeep));
  cv.ring({c, c}, s * 0.4f, s * 0.1f, Paint::solid(white));
  cv.ring({c, c}, s * 0.4f, s * 0.045f, Paint::solid(orange));
}

}  // namespace

void addPawnArt(PictureBook& book) {
  book["pawn"] = {100, 100, [](Canvas& cv) {
                    PawnLook look = kGrey;
                    look.withTop = false;
                    pawn(cv, 0, 0, 100, look);
                  }};
  book["pawn_top"] = {88, 88, [](Canvas& cv) {
                        PawnLook look = kGrey;
                        look.withBase = false;
                        pawn(cv, 0, -6, 88, look);
                      }};
  // The second pawn is painted later and lower, so it stands in front of the first.
  book["pawn_joint"] = {100, 100, [](Canvas& cv) {
                          PawnLook look = kGrey;
                          look.withBase = false;
                          pawn(cv, 26, -2, 74, look);
                          pawn(cv, 0, 14, 74, look);
                        }};
  book["pawn_highlight"] = {128, 128, highlightRing};
  const std::pair<const char*, Rgba> colours[] = {
      {"red", softRed}, {"green", softGreen}, {"blue", softBlue}, {"yellow", softYellow}};
  for (const auto& [word, c] : colours) {
    // Copies, because the painter stored in the book can run after this loop has ended.
    const Rgba rgb = c;
    const char letter = colourLetter(word);
    book[std::string("pawn_") + word] = {
        124, 124, [rgb, letter](Canvas& cv) {
          pawn(cv, 4, 2, 116, coloured(rgb));
          paintColourLetter(cv, {kPawnMarkX, kPawnMarkY}, kPawnMarkRadius, letter);
        }};
  }
}

}  // namespace zx::art
