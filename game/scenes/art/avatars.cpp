// Avatars and what surrounds them: sixteen built-in faces, the default silhouette, the frame,
// the left-room mark, the winner's crown and the place badges.
#include <array>
#include <cmath>
#include <string>

#include "game/scenes/art/art_sets.h"
#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/glyphs.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

enum class Hair { Short, Long, Bun, Spiky, Bald, Cap, Curly, Side };
enum class Extra { None, Glasses, Beard, Freckles, Earrings, Moustache };

// Colours are 0xRRGGBB numbers. Cap is painted in the shirt colour and Bald paints no hair, so
// with those styles the hair colour shows only through a beard or moustache.
struct Face {
  uint32_t background, skin, hair, shirt;
  Hair style;
  Extra extra;
  bool happyEyes;
};

// The row index is the number in the avatar's name, so reordering rows changes which face avatar_3
// gives. Too many rows for kAvatarCount fail to compile, but a missing one would be zero-filled: a
// black face with Short hair and no extra.
constexpr std::array<Face, kAvatarCount> kFaces{{
    {0x3FA9F5, 0xF2C7A5, 0x3B2A20, 0xE8413B, Hair::Short, Extra::None, false},
    {0xFF8A1F, 0xE0A883, 0x1E1E24, 0x2F7BE8, Hair::Long, Extra::Earrings, true},
    {0x35C95A, 0x8D5A3B, 0x16120F, 0xF6B400, Hair::Curly, Extra::None, false},
    {0x9B59D0, 0xF5D2B8, 0xC9762E, 0x35C95A, Hair::Bun, Extra::Freckles, true},
    {0xE8413B, 0xC68A62, 0x2B2B2B, 0x17204A, Hair::Bald, Extra::Beard, false},
    {0x17A2A8, 0xF2C7A5, 0xE8C25A, 0xFF8A1F, Hair::Spiky, Extra::None, true},
    {0xF6B400, 0x6B4226, 0x111111, 0xE8413B, Hair::Cap, Extra::None, false},
    {0x2F7BE8, 0xF5D2B8, 0x7A3E1D, 0xF4F4F4, Hair::Side, Extra::Glasses, false},
    {0xEF6FA8, 0xE0A883, 0x4A2C1A, 0x9B59D0, Hair::Long, Extra::None, false},
    {0x5C6BC0, 0xC68A62, 0x8A8A8A, 0x35C95A, Hair::Short, Extra::Moustache, true},
    {0x26C6A0, 0xF2C7A5, 0xD84315, 0x2F7BE8, Hair::Curly, Extra::Freckles, true},
    {0xFF7043, 0x8D5A3B, 0x222222, 0xF6B400, Hair::Spiky, Extra::Glasses, false},
    {0x8BC34A, 0xF5D2B8, 0x3B2A20, 0xEF6FA8, Hair::Bun, Extra::None, false},
    {0x7E57C2, 0xE0A883, 0x1E1E24, 0xFF8A1F, Hair::Cap, Extra::Beard, true},
    {0x29B6F6, 0x6B4226, 0x3B2A20, 0xE8413B, Hair::Side, Extra::Earrings, true},
    {0xFFCA28, 0xF2C7A5, 0xB0B0B0, 0x17204A, Hair::Bald, Extra::Glasses, true},
}};

// Paints the hair that lies behind the head, so it must run before the head disc. Styles without
// such a part fall through to the default and add nothing here.
void hairBack(Canvas& cv, const Face& f, float s) {
  const Rgba h = hex(f.hair);
  auto u = [&](float x, float y) { return P{x * s, y * s}; };
  switch (f.style) {
    case Hair::Long:
      cv.roundRect(0.24f * s, 0.3f * s, 0.76f * s, 0.84f * s, 0.2f * s, Paint::solid(h));
      break;
    case Hair::Side:
      cv.ellipse(u(0.75f, 0.62f), 0.09f * s, 0.2f * s, Paint::solid(h));
      break;
    case Hair::Bun:
      cv.circle(u(0.5f, 0.14f), 0.11f * s, Paint::solid(h));
      break;
    default:
      break;
  }
}

// Paints the hair over the finished face. The centre and radius below repeat those of the head
// disc in avatar (0.47 and 0.25 of the size), so a change there has to be made here as well.
void hairFront(Canvas& cv, const Face& f, float s) {
  const Rgba h = hex(f.hair);
  const Paint hp = Paint::vertical(0.2f * s, lighter(h, 0.15f), 0.5f * s, h);
  auto u = [&](float x, float y) { return P{x * s, y * s}; };
  const P head = u(0.5f, 0.47f);
  const float r = 0.25f * s;
  // The hair covers the top of the head: a disc cut off below the brow line.
  auto cap = [&](float lift, float brow) {
    cv.fill(
        0, 0, s, s,
        [&](float x, float y) {
          // max intersects two shapes: a point is hair only when it is inside the raised disc and
          // above the brow. With s = 192 and Short, the disc is centred at y = 86.4 with radius
          // 52.8 and the brow lies at 71.04, so hair runs from y = 33.6 to 71.04.
          const float d = Canvas::dist(x, y, {head.x, head.y - lift}) - (r + 0.025f * s);
          return std::max(d, y - brow);
        },
        hp);
  };
  switch (f.style) {
    case Hair::Short:
    case Hair::Long:
    case Hair::Bun:
      cap(0.02f * s, head.y - 0.1f * s);
      break;
    case Hair::Side:
      cap(0.02f * s, head.y - 0.08f * s);
      cv.ellipse(u(0.62f, 0.33f), 0.14f * s, 0.07f * s, hp);
      break;
    case Hair::Spiky:
      cap(0.0f, head.y - 0.1f * s);
      for (int k = 0; k < 5; ++k) {
        // Spikes stand at 0.3 to 0.7 in steps of 0.1 and are 0.12 wide at the base, so neighbours
        // overlap and leave no gap.
        const float x = 0.3f + k * 0.1f;
        cv.polygon({u(x - 0.06f, 0.3f), u(x + 0.06f, 0.3f), u(x + 0.01f, 0.13f)}, hp);
      }
      break;
    case Hair::Curly:
      for (int k = 0; k < 9; ++k) {
        // y grows downwards, so angles between pi and 2 pi lie above the head's centre. k = 0
        // gives 1.05 pi at the left, k = 4 about 1.5 pi at the top and k = 8 about 1.95 pi at the
        // right.
        const float a = 3.14159265f * (1.05f + k * 0.113f);
        cv.circle({head.x + std::cos(a) * r * 0.95f, head.y + std::sin(a) * r * 0.95f}, 0.075f * s,
                  hp);
      }
      break;
    case Hair::Cap:
      cv.fill(
          0, 0, s, s,
          [&](float x, float y) {
            return std::max(Canvas::dist(x, y, {head.x, head.y - 0.02f * s}) - (r + 0.02f * s),
                            y - (head.y - 0.08f * s));
          },
          Paint::solid(hex(f.shirt)));
      cv.roundRect(head.x - 0.02f * s, head.y - 0.11f * s, head.x + 0.36f * s, head.y - 0.06f * s,
                   0.03f * s, Paint::solid(darker(hex(f.shirt), 0.25f)));
      break;
    case Hair::Bald:
      break;
  }
}

void faceFeatures(Canvas& cv, const Face& f, float s) {
  auto u = [&](float x, float y) { return P{x * s, y * s}; };
  const Paint ink = Paint::solid(hex(0x2A1E1A));
  for (float ex : {0.41f, 0.59f}) {
    if (f.happyEyes)
      cv.arc(u(ex, 0.5f), 0.035f * s, 0.018f * s, 200, 340, ink);
    else
      cv.circle(u(ex, 0.48f), 0.026f * s, ink);
  }
  cv.arc(u(0.5f, 0.55f), 0.08f * s, 0.02f * s, 30, 150, ink);
  const Rgba cheek = withAlpha(hex(0xFF6F6F), 0.35f);
  cv.circle(u(0.36f, 0.56f), 0.035f * s, Paint::solid(cheek), 0.02f * s);
  cv.circle(u(0.64f, 0.56f), 0.035f * s, Paint::solid(cheek), 0.02f * s);
  switch (f.extra) {
    case Extra::Glasses:
      for (float ex : {0.41f, 0.59f})
        cv.ring(u(ex, 0.485f), 0.06f * s, 0.016f * s, Paint::solid(hex(0x1D2233)));
      cv.capsule(u(0.465f, 0.48f), u(0.535f, 0.48f), 0.008f * s, Paint::solid(hex(0x1D2233)));
      break;
    case Extra::Beard:
      cv.fill(
          0, 0, s, s,
          [&](float x, float y) {
            // Keeps the part of a disc below 0.58 of the height. The disc sits lower than the head
            // and is slightly larger, so it reaches 0.755 where the head ends at 0.72, and the
            // beard hangs past the chin.
            return std::max(Canvas::dist(x, y, u(0.5f, 0.5f)) - 0.255f * s, u(0.5f, 0.58f).y - y);
          },
          Paint::solid(hex(f.hair)));
      // The beard has covered the first mouth, so a new one goes on top.
      cv.arc(u(0.5f, 0.6f), 0.05f * s, 0.02f * s, 20, 160, Paint::solid(hex(0x7A2F2F)));
      break;
    case Extra::Moustache:
      cv.ellipse(u(0.46f, 0.6f), 0.05f * s, 0.022f * s, Paint::solid(hex(f.hair)));
      cv.ellipse(u(0.54f, 0.6f), 0.05f * s, 0.022f * s, Paint::solid(hex(f.hair)));
      break;
    case Extra::Freckles:
      for (P p : {P{0.37f, 0.53f}, P{0.4f, 0.56f}, P{0.63f, 0.53f}, P{0.6f, 0.56f}})
        cv.circle(u(p.x, p.y), 0.01f * s, Paint::solid(withAlpha(hex(0x9C5A3C), 0.7f)));
      break;
    case Extra::Earrings:
      cv.circle(u(0.25f, 0.56f), 0.022f * s, Paint::solid(gold));
      cv.circle(u(0.75f, 0.56f), 0.022f * s, Paint::solid(gold));
      break;
    case Extra::None:
      break;
  }
}

// Builds a face from back to front: background, back hair, shirt, neck, ears, head, features,
// front hair. Each layer hides the rough edges of earlier ones, so the order matters. Sizes are
// fractions of the width, which assumes a square picture.
void avatar(Canvas& cv, const Face& f) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  const Rgba bg = hex(f.background);
  cv.circle({c, c}, c,
            Paint::radial({c * 0.8f, c * 0.7f}, s * 0.7f, lighter(bg, 0.25f), darker(bg, 0.15f)));
  // The shirt ellipse is centred below the picture's bottom edge; this clip, one pixel inside the
  // disc, cuts it to the round shape.
  cv.clipCircle({c, c}, c - 1);
  hairBack(cv, f, s);
  const Rgba shirt = hex(f.shirt);
  cv.ellipse({c, s * 1.02f}, s * 0.36f, s * 0.3f,
             Paint::vertical(s * 0.72f, lighter(shirt, 0.1f), s, shirt));
  const Rgba skin = hex(f.skin);
  cv.roundRect(c - s * 0.07f, s * 0.62f, c + s * 0.07f, s * 0.76f, s * 0.03f,
               Paint::solid(darker(skin, 0.12f)));
  // The ears are centred on the head's left and right edges, so the head disc painted next hides
  // their inner halves.
  cv.circle({s * 0.25f, s * 0.5f}, s * 0.045f, Paint::solid(darker(skin, 0.05f)));
  cv.circle({s * 0.75f, s * 0.5f}, s * 0.045f, Paint::solid(darker(skin, 0.05f)));
  cv.circle({c, s * 0.47f}, s * 0.25f,
            Paint::radial({c * 0.9f, s * 0.4f}, s * 0.3f, lighter(skin, 0.1f), skin));
  faceFeatures(cv, f, s);
  hairFront(cv, f, s);
  cv.clearClip();
}

void silhouette(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c}, c, Paint::vertical(0, hex(0xB9C3D9), s, hex(0x8A96B3)));
  cv.clipCircle({c, c}, c - 1);
  cv.circle({c, s * 0.4f}, s * 0.19f, Paint::solid(hex(0xEEF1F7)));
  cv.ellipse({c, s * 0.98f}, s * 0.34f, s * 0.3f, Paint::solid(hex(0xEEF1F7)));
  cv.clearClip();
}

// Stacks shrinking discs so that each leaves a ring of the one below. At 192 pixels the radii are
// 92.16 for gold, 82.56 for white and 77.76 for navy. The middle is filled, not open.
void frame(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.015f}, c - 1, Paint::solid(withAlpha(hex(0), 0.3f)), s * 0.02f);
  cv.circle({c, c}, c - s * 0.02f, Paint::linear({0, 0}, hex(0xFFE27A), {s, s}, goldDeep));
  cv.circle({c, c}, c - s * 0.07f, Paint::solid(white));
  cv.circle({c, c}, c - s * 0.095f, Paint::vertical(0, navy, s, navyDeep));
}

void leftRoom(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c}, c - 2, Paint::solid(withAlpha(hex(0x10131F), 0.78f)));
  const Paint w = Paint::solid(white);
  cv.roundRectRing(s * 0.3f, s * 0.25f, s * 0.56f, s * 0.75f, s * 0.03f, s * 0.05f, w);
  cv.capsule({s * 0.45f, s * 0.5f}, {s * 0.76f, s * 0.5f}, s * 0.035f, w);
  cv.polygon({{s * 0.82f, s * 0.5f}, {s * 0.7f, s * 0.4f}, {s * 0.7f, s * 0.6f}}, w);
}

void crown(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // Runs from the left tip over to the right one, then back along the base. The white pearls below
  // repeat the three tip positions and must move with them.
  const std::vector<P> shape{{w * 0.08f, h * 0.3f}, {w * 0.3f, h * 0.55f}, {w * 0.5f, h * 0.12f},
                             {w * 0.7f, h * 0.55f}, {w * 0.92f, h * 0.3f}, {w * 0.84f, h * 0.86f},
                             {w * 0.16f, h * 0.86f}};
  // Sampling at y - h * 0.04 moves the shape down, by 4.8 pixels at a height of 120, to make the
  // shadow. Subtracting w * 0.02 grows it by 3.2 at a width of 160, here and for the rim that
  // follows.
  cv.fill(
      0, 0, w, h, [&](float x, float y) { return sdPolygon(x, y - h * 0.04f, shape) - w * 0.02f; },
      Paint::solid(withAlpha(hex(0), 0.3f)), 3);
  cv.fill(
      0, 0, w, h, [&](float x, float y) { return sdPolygon(x, y, shape) - w * 0.02f; },
      Paint::solid(goldDeep));
  cv.polygon(shape, Paint::vertical(h * 0.1f, hex(0xFFE98A), h * 0.86f, gold));
  cv.roundRect(w * 0.16f, h * 0.72f, w * 0.84f, h * 0.86f, h * 0.04f, Paint::solid(goldDeep));
  for (P p : {P{0.08f, 0.3f}, P{0.5f, 0.12f}, P{0.92f, 0.3f}})
    cv.circle({p.x * w, p.y * h}, w * 0.05f, Paint::solid(white));
  cv.circle({w * 0.5f, h * 0.58f}, w * 0.06f, Paint::solid(hex(0xE8413B)));
  cv.circle({w * 0.3f, h * 0.66f}, w * 0.04f, Paint::solid(hex(0x2F7BE8)));
  cv.circle({w * 0.7f, h * 0.66f}, w * 0.04f, Paint::solid(hex(0x35C95A)));
}

void placeBadge(Canvas& cv, int place) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  const Rgba metals[4][2] = {{hex(0xFFE27A), hex(0xE09A00)},
                             {hex(0xF1F4FA), hex(0x9EA9BF)},
                             {hex(0xF2B27A), hex(0xB0642A)},
                             {hex(0x9FC3FF), hex(0x4A6FB5)}};
  // The mask keeps the index in 0..3: place 1 takes row 0, place 4 takes row 3, and 5 would reuse
  // row 0.
  const Rgba* m = metals[(place - 1) & 3];
  cv.circle({c, c + s * 0.02f}, c - 2, Paint::solid(withAlpha(hex(0), 0.3f)), s * 0.03f);
  // At 112 pixels the star's notches reach in to 47.04 and the disc painted over it has radius
  // 43.68, so a toothed rim shows all round.
  cv.star({c, c}, c - 2, c * 0.84f, 12, Paint::solid(darker(m[1], 0.15f)));
  cv.circle({c, c}, c * 0.78f, Paint::linear({0, 0}, m[0], {s, s}, m[1]));
  cv.ring({c, c}, c * 0.68f, s * 0.02f, Paint::solid(withAlpha(white, 0.7f)));
  // Holds one character and the terminator, so place must be a single digit.
  const char digit[2] = {static_cast<char>('0' + place), 0};
  strokeText(cv, digit, {c, c}, s * 0.42f, s * 0.1f, Paint::solid(darker(m[1], 0.45f)));
}

}  // namespace

void addAvatarArt(PictureBook& book) {
  for (int i = 0; i < kAvatarCount; ++i) {
    const Face f = kFaces[static_cast<size_t>(i)];
    // The painter runs after this loop has ended, so it holds its own copy of the face; a
    // reference to f would dangle.
    book[avatarName(i)] = {192, 192, [f](Canvas& cv) { avatar(cv, f); }};
  }
  book["avatar_default"] = {192, 192, silhouette};
  book["avatar_frame"] = {192, 192, frame};
  book["left_room"] = {128, 128, leftRoom};
  book["crown"] = {160, 120, crown};
  for (int p = 1; p <= 4; ++p)
    book["place_" + std::to_string(p)] = {112, 112, [p](Canvas& cv) { placeBadge(cv, p); }};
}

}  // namespace zx::art
