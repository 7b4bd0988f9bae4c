// Six emoji packs of eight: smileys, cats, monsters, robots, symbols and animals. Each pack's
// first emoji doubles as its icon.
#include <cmath>
#include <functional>
#include <string>

#include "game/scenes/art/art_sets.h"
#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// Eight moods drawn on any round face: centre c, face radius r.
void mood(Canvas& cv, int k, P c, float r, Rgba inkColour) {
  const Paint ink = Paint::solid(inkColour);
  // Face units to pixels: 1 is the mood's own radius and y grows downward. A smiley passes centre
  // (64, 66) and r = 48.6, so at(-0.35, -0.2) is about (47, 56.3). Sizes are multiplied by r as
  // well, so a mood fits whatever head it is given.
  auto at = [&](float x, float y) { return P{c.x + x * r, c.y + y * r}; };
  auto dotEyes = [&] {
    cv.ellipse(at(-0.35f, -0.2f), r * 0.1f, r * 0.15f, ink);
    cv.ellipse(at(0.35f, -0.2f), r * 0.1f, r * 0.15f, ink);
  };
  switch (k) {
    case 0:  // smile
      dotEyes();
      // Angles are in degrees from the right and, since y points down, grow clockwise on screen.
      // 25 to 155 passes through 90, the bottom of the circle, which makes a smile; ranges round
      // 270 arch upward instead.
      cv.arc(at(0, 0.05f), r * 0.45f, r * 0.11f, 25, 155, ink);
      break;
    case 1:  // laugh
      cv.arc(at(-0.35f, -0.15f), r * 0.15f, r * 0.09f, 200, 340, ink);
      cv.arc(at(0.35f, -0.15f), r * 0.15f, r * 0.09f, 200, 340, ink);
      // max() of two signed distances keeps just what is inside both shapes: the disc of radius
      // 0.5r about (0, 0.1r) and the half plane below its centre. That leaves a half-disc mouth
      // with a flat top.
      cv.fill(
          c.x - r, c.y, c.x + r, c.y + r,
          [&](float x, float y) {
            return std::max(Canvas::dist(x, y, at(0, 0.1f)) - r * 0.5f, at(0, 0.1f).y - y);
          },
          ink);
      cv.ellipse(at(0, 0.45f), r * 0.25f, r * 0.1f, Paint::solid(hex(0xE8413B)));
      break;
    case 2:  // wink
      cv.ellipse(at(-0.35f, -0.2f), r * 0.1f, r * 0.15f, ink);
      cv.arc(at(0.35f, -0.1f), r * 0.15f, r * 0.08f, 200, 340, ink);
      cv.arc(at(0, 0.05f), r * 0.45f, r * 0.11f, 25, 155, ink);
      break;
    case 3:  // love
      for (float ex : {-0.36f, 0.36f}) {
        const P e = at(ex, -0.18f);
        // A heart eye is two circles and a triangle pointing down, all in units of h. The circles
        // reach 1.1h to each side and the triangle starts at 1.08h, so the outline has almost no
        // step where they meet.
        const float h = r * 0.16f;
        cv.circle({e.x - h * 0.5f, e.y}, h * 0.6f, Paint::solid(hex(0xE8413B)));
        cv.circle({e.x + h * 0.5f, e.y}, h * 0.6f, Paint::solid(hex(0xE8413B)));
        cv.polygon({{e.x - h * 1.08f, e.y + h * 0.2f},
                    {e.x + h * 1.08f, e.y + h * 0.2f},
                    {e.x, e.y + h * 1.3f}},
                   Paint::solid(hex(0xE8413B)));
      }
      cv.arc(at(0, 0.1f), r * 0.4f, r * 0.1f, 25, 155, ink);
      break;
    case 4:  // cool
      cv.roundRect(c.x - r * 0.75f, c.y - r * 0.38f, c.x - r * 0.08f, c.y, r * 0.14f, ink);
      cv.roundRect(c.x + r * 0.08f, c.y - r * 0.38f, c.x + r * 0.75f, c.y, r * 0.14f, ink);
      // Bridges the 0.16r gap between the lenses: they end at -0.08r and 0.08r, and the capsule
      // runs from -0.1r to 0.1r.
      cv.capsule(at(-0.1f, -0.3f), at(0.1f, -0.3f), r * 0.05f, ink);
      cv.arc(at(0.1f, 0.2f), r * 0.3f, r * 0.1f, 20, 120, ink);
      break;
    case 5:  // sad
      dotEyes();
      cv.arc(at(0, 0.65f), r * 0.35f, r * 0.1f, 210, 330, ink);
      cv.circle(at(-0.42f, 0.15f), r * 0.1f, Paint::solid(sky));
      cv.polygon({at(-0.51f, 0.12f), at(-0.33f, 0.12f), at(-0.42f, -0.08f)}, Paint::solid(sky));
      break;
    case 6:  // angry
      cv.capsule(at(-0.6f, -0.45f), at(-0.18f, -0.3f), r * 0.07f, ink);
      cv.capsule(at(0.6f, -0.45f), at(0.18f, -0.3f), r * 0.07f, ink);
      cv.circle(at(-0.35f, -0.12f), r * 0.1f, ink);
      cv.circle(at(0.35f, -0.12f), r * 0.1f, ink);
      cv.arc(at(0, 0.62f), r * 0.3f, r * 0.1f, 215, 325, ink);
      break;
    // Takes 7 and whatever else is outside 0 to 6, so an unexpected k still gets a face.
    default:  // surprised
      cv.circle(at(-0.35f, -0.22f), r * 0.13f, ink);
      cv.circle(at(0.35f, -0.22f), r * 0.13f, ink);
      cv.ellipse(at(0, 0.35f), r * 0.18f, r * 0.24f, ink);
      break;
  }
}

using Head = std::function<void(Canvas&, P, float, int)>;

// Painted from back to front: a shadow moved down by 0.05r, the shaded disc, then a rim in a
// darker shade of the bottom colour. Features have to follow, or the disc would hide them.
void roundFace(Canvas& cv, P c, float r, Rgba top, Rgba bottom) {
  cv.circle({c.x, c.y + r * 0.05f}, r, Paint::solid(withAlpha(hex(0), 0.25f)), r * 0.08f);
  cv.circle(c, r, Paint::vertical(c.y - r, top, c.y + r, bottom));
  cv.ring(c, r, r * 0.05f, Paint::solid(darker(bottom, 0.25f)));
}

void smiley(Canvas& cv, P c, float r, int k) {
  // The red face belongs to mood 6, the angry one; if the cases in mood() are renumbered, this
  // test has to follow.
  roundFace(cv, c, r, k == 6 ? hex(0xFF8A65) : hex(0xFFE066),
            k == 6 ? hex(0xE8413B) : hex(0xF6A800));
  mood(cv, k, c, r * 0.9f, hex(0x5A3410));
}

void cat(Canvas& cv, P c, float r, int k) {
  const Rgba fur = hex(0xFF9F43), dark = hex(0xE07B1A);
  for (float side : {-1.f, 1.f}) {
    cv.polygon({{c.x + side * r * 0.95f, c.y - r * 1.0f},
                {c.x + side * r * 0.25f, c.y - r * 0.75f},
                {c.x + side * r * 0.9f, c.y - r * 0.1f}},
               Paint::solid(dark));
    cv.polygon({{c.x + side * r * 0.82f, c.y - r * 0.8f},
                {c.x + side * r * 0.42f, c.y - r * 0.68f},
                {c.x + side * r * 0.78f, c.y - r * 0.32f}},
               Paint::solid(hex(0xFFC1C1)));
  }
  // The head is smaller than r and set lower to leave room for the ears: its top is at 0.08r -
  // 0.88r = -0.8r, while the ear tips reach -1.0r. It is painted after them to cover their roots.
  roundFace(cv, {c.x, c.y + r * 0.08f}, r * 0.88f, lighter(fur, 0.2f), fur);
  for (float side : {-1.f, 1.f})
    for (float dy : {0.1f, 0.25f})
      cv.capsule({c.x + side * r * 0.35f, c.y + r * 0.25f}, {c.x + side * r * 0.95f, c.y + r * dy},
                 r * 0.02f, Paint::solid(hex(0x5A3410, 0.7f)));
  cv.ellipse({c.x, c.y + r * 0.18f}, r * 0.09f, r * 0.06f, Paint::solid(hex(0xE8413B)));
  mood(cv, k, {c.x, c.y + r * 0.08f}, r * 0.75f, hex(0x3A2410));
}

void monster(Canvas& cv, P c, float r, int k) {
  const Rgba skins[2] = {hex(0x7ED957), hex(0xA57BE0)};
  // Even moods are green and odd ones purple. k must not be negative: -1 % 2 is -1 in C++, which
  // would read before the array.
  const Rgba skin = skins[k % 2];
  for (float side : {-1.f, 1.f})
    cv.polygon({{c.x + side * r * 0.3f, c.y - r * 0.8f},
                {c.x + side * r * 0.75f, c.y - r * 1.05f},
                {c.x + side * r * 0.65f, c.y - r * 0.5f}},
               Paint::solid(hex(0xFFF3D6)));
  cv.roundRect(c.x - r * 0.95f, c.y - r * 0.85f, c.x + r * 0.95f, c.y + r * 0.95f, r * 0.6f,
               Paint::vertical(c.y - r, lighter(skin, 0.2f), c.y + r, darker(skin, 0.15f)));
  for (float x : {-0.6f, 0.0f, 0.6f})
    cv.circle({c.x + x * r, c.y + r * 0.85f}, r * 0.14f, Paint::solid(darker(skin, 0.15f)));
  mood(cv, k, {c.x, c.y + r * 0.05f}, r * 0.85f, hex(0x1D2233));
}

void robot(Canvas& cv, P c, float r, int k) {
  const Rgba metal = k % 2 ? hex(0xB8C4D6) : hex(0x9FD3E6);
  cv.capsule({c.x, c.y - r * 0.7f}, {c.x, c.y - r * 1.0f}, r * 0.05f, Paint::solid(hex(0x5A6478)));
  cv.circle({c.x, c.y - r * 1.02f}, r * 0.11f, Paint::solid(hex(0xE8413B)));
  cv.roundRect(c.x - r * 0.95f, c.y - r * 0.75f, c.x + r * 0.95f, c.y + r * 0.9f, r * 0.28f,
               Paint::vertical(c.y - r, lighter(metal, 0.3f), c.y + r, darker(metal, 0.2f)));
  cv.roundRect(c.x - r * 0.75f, c.y - r * 0.5f, c.x + r * 0.75f, c.y + r * 0.7f, r * 0.18f,
               Paint::solid(hex(0x1D2A40)));
  // The features are a light colour because they sit on the dark screen, and 0.62r keeps them
  // inside it: the widest, the sunglasses, spans 0.75 * 0.62r = 0.47r each way, against the
  // screen's 0.75r.
  mood(cv, k, {c.x, c.y + r * 0.12f}, r * 0.62f, hex(0x6CF2FF));
}

// Here k picks a whole shape instead of a mood. Gradients are given in picture coordinates, so
// pieces sharing one paint, such as the heart's lobes and point, shade as a single surface.
void symbol(Canvas& cv, P c, float r, int k) {
  switch (k) {
    case 0: {  // heart
      const Paint p = Paint::vertical(c.y - r, hex(0xFF6B6B), c.y + r, hex(0xD62F2F));
      cv.circle({c.x - r * 0.45f, c.y - r * 0.25f}, r * 0.5f, p);
      cv.circle({c.x + r * 0.45f, c.y - r * 0.25f}, r * 0.5f, p);
      cv.polygon({{c.x - r * 0.93f, c.y - r * 0.05f},
                  {c.x + r * 0.93f, c.y - r * 0.05f},
                  {c.x, c.y + r * 0.95f}},
                 p);
      break;
    }
    case 1:
      cv.star(c, r, r * 0.45f, 5, Paint::vertical(c.y - r, hex(0xFFE98A), c.y + r, goldDeep));
      break;
    case 2:  // trophy
      cv.fill(
          c.x - r, c.y - r, c.x + r, c.y + r,
          [&](float x, float y) {
            return std::max(Canvas::dist(x, y, {c.x, c.y - r * 0.55f}) - r * 0.62f,
                            (c.y - r * 0.55f) - y);
          },
          Paint::vertical(c.y - r, hex(0xFFE98A), c.y + r * 0.2f, gold));
      // The rim spans -0.8r to -0.5r and so hides the bowl's flat cut at -0.55r.
      cv.roundRect(c.x - r * 0.62f, c.y - r * 0.8f, c.x + r * 0.62f, c.y - r * 0.5f, r * 0.05f,
                   Paint::solid(gold));
      cv.ring({c.x - r * 0.65f, c.y - r * 0.4f}, r * 0.25f, r * 0.1f, Paint::solid(goldDeep));
      cv.ring({c.x + r * 0.65f, c.y - r * 0.4f}, r * 0.25f, r * 0.1f, Paint::solid(goldDeep));
      cv.roundRect(c.x - r * 0.12f, c.y + r * 0.05f, c.x + r * 0.12f, c.y + r * 0.55f, r * 0.04f,
                   Paint::solid(goldDeep));
      cv.roundRect(c.x - r * 0.5f, c.y + r * 0.55f, c.x + r * 0.5f, c.y + r * 0.85f, r * 0.08f,
                   Paint::solid(hex(0x8D5A3B)));
      break;
    case 3:  // crown
      cv.polygon({{c.x - r * 0.9f, c.y - r * 0.5f},
                  {c.x - r * 0.45f, c.y},
                  {c.x, c.y - r * 0.85f},
                  {c.x + r * 0.45f, c.y},
                  {c.x + r * 0.9f, c.y - r * 0.5f},
                  {c.x + r * 0.75f, c.y + r * 0.6f},
                  {c.x - r * 0.75f, c.y + r * 0.6f}},
                 Paint::vertical(c.y - r, hex(0xFFE98A), c.y + r * 0.6f, gold));
      cv.circle({c.x, c.y + r * 0.25f}, r * 0.14f, Paint::solid(hex(0xE8413B)));
      break;
    case 4:  // die
      cv.roundRect(c.x - r * 0.8f, c.y - r * 0.8f, c.x + r * 0.8f, c.y + r * 0.8f, r * 0.25f,
                   Paint::vertical(c.y - r, white, c.y + r, hex(0xDDE2EC)));
      cv.roundRectRing(c.x - r * 0.8f, c.y - r * 0.8f, c.x + r * 0.8f, c.y + r * 0.8f, r * 0.25f,
                       r * 0.06f, Paint::solid(hex(0xB8C0D2)));
      for (P p : {P{-0.4f, -0.4f}, P{0.4f, -0.4f}, P{0, 0}, P{-0.4f, 0.4f}, P{0.4f, 0.4f}})
        cv.circle({c.x + p.x * r, c.y + p.y * r}, r * 0.14f, Paint::solid(hex(0x1D2233)));
      break;
    case 5:  // flame
      // min() of two signed distances joins the shapes, where max() would cut them. The triangle's
      // base reaches 0.58r each way at 0.15r because that is the disc's half width there:
      // sqrt(0.36 - 0.0225) is about 0.58. A different radius needs a new base, or the sides get a
      // step.
      cv.fill(
          c.x - r, c.y - r, c.x + r, c.y + r,
          [&](float x, float y) {
            return std::min(Canvas::dist(x, y, {c.x, c.y + r * 0.3f}) - r * 0.6f,
                            sdPolygon(x, y,
                                      {{c.x - r * 0.58f, c.y + r * 0.15f},
                                       {c.x, c.y - r},
                                       {c.x + r * 0.58f, c.y + r * 0.15f}}));
          },
          Paint::vertical(c.y - r, hex(0xFFD34D), c.y + r, hex(0xFF5A1F)));
      cv.circle({c.x, c.y + r * 0.45f}, r * 0.3f, Paint::solid(hex(0xFFF0A0)));
      break;
    case 6:  // lightning
      cv.polygon({{c.x + r * 0.2f, c.y - r},
                  {c.x - r * 0.6f, c.y + r * 0.15f},
                  {c.x - r * 0.05f, c.y + r * 0.15f},
                  {c.x - r * 0.25f, c.y + r},
                  {c.x + r * 0.6f, c.y - r * 0.2f},
                  {c.x + r * 0.05f, c.y - r * 0.2f}},
                 Paint::vertical(c.y - r, hex(0xFFF07A), c.y + r, hex(0xFFB300)));
      break;
    default:  // coin
      // Both discs reach -0.9r at the top, but the lower one ends at 0.9r and the upper at 0.8r.
      // With r = 54 that leaves a 5.4 pixel edge at the bottom, so the coin looks thick.
      cv.circle(c, r * 0.9f, Paint::solid(goldDeep));
      cv.circle({c.x, c.y - r * 0.05f}, r * 0.85f,
                Paint::vertical(c.y - r, hex(0xFFE98A), c.y + r, gold));
      cv.ring({c.x, c.y - r * 0.05f}, r * 0.65f, r * 0.07f, Paint::solid(goldDeep));
      cv.star({c.x, c.y - r * 0.05f}, r * 0.4f, r * 0.18f, 5, Paint::solid(goldDeep));
      break;
  }
}

// Animals differ by species, not by mood, so this head draws its own eyes and never calls mood().
void animal(Canvas& cv, P c, float r, int k) {
  struct Look {
    uint32_t fur, ear, snout;
    int ears;  // 0 round, 1 pointed, 2 floppy, 3 none
  };
  // Row order is tied to the tests on k below, which give rows 1, 2 and 7 their extras. Moving a
  // row means changing those tests as well.
  const Look looks[8] = {{0xC68A62, 0x8D5A3B, 0xF5DEC8, 2}, {0xFFFFFF, 0x1D2233, 0xFFFFFF, 0},
                         {0x7ED957, 0x7ED957, 0xB5F09A, 3}, {0xFFB3C6, 0xFF8FAB, 0xFF8FAB, 1},
                         {0xFF8A3D, 0xFF8A3D, 0xFFFFFF, 1}, {0x9C6B45, 0x7A4E30, 0xD9B28C, 0},
                         {0xB8C0D2, 0xFFC1C1, 0xE6E9F0, 0}, {0xFFE066, 0xFFB300, 0xFF8A1F, 3}};
  const Look& l = looks[k & 7];
  const Rgba fur = hex(l.fur), ear = hex(l.ear);
  for (float side : {-1.f, 1.f}) {
    // With its centre 0.96r from c and a radius of 0.3r, a round ear reaches inside the 0.85r
    // face, which is painted later and covers that part. Ear kind 3 passes none of these tests.
    if (l.ears == 0)
      cv.circle({c.x + side * r * 0.68f, c.y - r * 0.68f}, r * 0.3f, Paint::solid(ear));
    if (l.ears == 1)
      cv.polygon({{c.x + side * r * 0.85f, c.y - r * 1.02f},
                  {c.x + side * r * 0.25f, c.y - r * 0.72f},
                  {c.x + side * r * 0.9f, c.y - r * 0.25f}},
                 Paint::solid(ear));
    if (l.ears == 2)
      cv.ellipse({c.x + side * r * 0.85f, c.y - r * 0.1f}, r * 0.22f, r * 0.45f, Paint::solid(ear));
  }
  if (k == 2)  // the frog's eyes sit on top
    for (float side : {-1.f, 1.f})
      cv.circle({c.x + side * r * 0.45f, c.y - r * 0.7f}, r * 0.3f, Paint::solid(fur));
  roundFace(cv, c, r * 0.85f, lighter(fur, 0.15f), darker(fur, 0.08f));
  if (k == 1)  // panda patches
    for (float side : {-1.f, 1.f})
      cv.ellipse({c.x + side * r * 0.3f, c.y - r * 0.15f}, r * 0.2f, r * 0.25f,
                 Paint::solid(hex(0x1D2233)));
  cv.ellipse({c.x, c.y + r * 0.3f}, r * 0.32f, r * 0.22f, Paint::solid(hex(l.snout)));
  // For row 7 the nose has the snout's own colour, so the two ellipses merge into one shape.
  cv.ellipse({c.x, c.y + r * 0.2f}, r * 0.1f, r * 0.07f,
             Paint::solid(k == 7 ? hex(0xFF8A1F) : hex(0x1D2233)));
  // Row 1 needs white eyes: its patches have the dark colour the other eyes use, which would
  // vanish on them.
  const Rgba eyes = k == 1 ? white : hex(0x1D2233);
  cv.circle({c.x - r * 0.3f, c.y - r * 0.15f}, r * 0.09f, Paint::solid(eyes));
  cv.circle({c.x + r * 0.3f, c.y - r * 0.15f}, r * 0.09f, Paint::solid(eyes));
}

}  // namespace

void addEmojiArt(PictureBook& book) {
  // The order here is the pack number used in the picture names. A kEmojiPacks larger than this
  // list would leave empty functions that throw std::bad_function_call when drawn; a smaller one
  // would not compile.
  const Head heads[kEmojiPacks] = {smiley, cat, monster, robot, symbol, animal};
  for (int pack = 0; pack < kEmojiPacks; ++pack)
    for (int k = 0; k < kEmojiPerPack; ++k) {
      Head head = heads[pack];
      // head and k are captured by value because the painter is kept in the book after this loop
      // and the heads array are gone. Centre (64, 66) sits low to leave room above: the robot's
      // antenna reaches 1.13 * 54 = 61 pixels up, to about y = 5.
      PictureSpec spec{128, 128, [head, k](Canvas& cv) { head(cv, {64, 66}, 54, k); }};
      book[emojiName(pack * kEmojiPerPack + k)] = spec;
      if (k == 0) book[emojiPackIconName(pack)] = spec;
    }
}

}  // namespace zx::art
