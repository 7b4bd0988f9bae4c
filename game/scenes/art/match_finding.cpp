// The match-finding screen: the table the seats gather round, an empty seat with its turning
// sweep, the countdown's face, the room code's plate and the round share button.
#include <cmath>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// A round felt table with a gold rim and a dot of each seat colour where the four seats sit.
void table(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.02f}, c - 4, Paint::solid(withAlpha(hex(0), 0.35f)), s * 0.02f);
  cv.circle({c, c}, c - 6, Paint::vertical(0, goldDeep, s, hex(0x8A5A00)));
  cv.circle({c, c}, c * 0.9f, Paint::radial({c, c * 0.85f}, c, hex(0x2E7D6B), hex(0x134238)));
  cv.ring({c, c}, c * 0.62f, s * 0.008f, Paint::solid(withAlpha(white, 0.12f)));
  const Rgba seats[4] = {yellow, green, red, blue};  // bottom, left, top, right
  for (int k = 0; k < 4; ++k) {
    const float a = kPi / 2 + k * kPi / 2;
    const P at{c + std::cos(a) * c * 0.78f, c + std::sin(a) * c * 0.78f};
    cv.circle(at, s * 0.035f, Paint::solid(withAlpha(hex(0), 0.3f)), 3);
    cv.circle(at, s * 0.03f, Paint::solid(seats[k]));
  }
}

// A seat nobody holds yet: a dim disc with a dashed rim and a faint head and shoulders.
void emptySeat(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c}, c * 0.9f, Paint::solid(withAlpha(navyDeep, 0.7f)));
  for (int k = 0; k < 24; ++k) {
    const float a0 = k * 15.f, a1 = a0 + 8;
    cv.arc({c, c}, c * 0.9f, s * 0.018f, a0, a1, Paint::solid(withAlpha(white, 0.55f)));
  }
  const Paint ghost = Paint::solid(withAlpha(white, 0.16f));
  cv.circle({c, c * 0.8f}, c * 0.26f, ghost);
  cv.fill(
      0, 0, s, s,
      [&](float x, float y) {
        return std::max(Canvas::dist(x, y, {c, c * 1.62f}) - c * 0.5f,
                        Canvas::dist(x, y, {c, c}) - c * 0.84f);
      },
      ghost);
}

// A bright head with a fading tail round the seat; the screen turns it while the seat waits.
void sweep(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  constexpr int kSteps = 40;
  for (int k = 0; k < kSteps; ++k) {
    const float t = static_cast<float>(k) / kSteps;
    const float a0 = -90 + t * 140, a1 = a0 + 140.f / kSteps + 1;
    cv.arc({c, c}, c * 0.93f, s * 0.03f, a0, a1, Paint::solid(withAlpha(sky, 0.1f + 0.9f * t)));
  }
  cv.circle({c + std::cos(50 * kPi / 180) * c * 0.93f, c + std::sin(50 * kPi / 180) * c * 0.93f},
            s * 0.035f, Paint::solid(white));
}

// The face under the countdown: a dark disc the turning ring and the seconds are drawn on.
void countdownFace(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.02f}, c - 2, Paint::solid(withAlpha(hex(0), 0.4f)), s * 0.02f);
  cv.circle({c, c}, c - 4, Paint::vertical(0, hex(0x22306E), s, navyDeep));
  cv.ring({c, c}, c * 0.91f, s * 0.05f, Paint::solid(withAlpha(white, 0.12f)));
}

// The plate the room code is written on, with a label strip along its top.
void codePlate(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(6, 12, w - 6, h - 2, 40, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(6, 6, w - 6, h - 10, 40, Paint::vertical(0, hex(0x24306B), h, hex(0x10173D)));
  cv.roundRectRing(6, 6, w - 6, h - 10, 40, 6, Paint::solid(gold));
}

// A round blue button with the share mark: three dots joined by two lines.
void shareButton(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.04f}, c - 3, Paint::solid(darker(sky, 0.4f)));
  cv.circle({c, c}, c - 5, Paint::vertical(0, lighter(sky, 0.3f), s, darker(sky, 0.1f)));
  cv.ring({c, c}, c - 5, s * 0.03f, Paint::solid(withAlpha(white, 0.6f)));
  const P a{s * 0.36f, s * 0.5f}, b{s * 0.64f, s * 0.33f}, d{s * 0.64f, s * 0.67f};
  const Paint w = Paint::solid(white);
  cv.capsule(a, b, s * 0.03f, w);
  cv.capsule(a, d, s * 0.03f, w);
  for (P p : {a, b, d}) cv.circle(p, s * 0.075f, w);
}

}  // namespace

void addMatchFindingArt(PictureBook& book) {
  book["finding_table"] = {520, 520, table};
  book["seat_empty"] = {220, 220, emptySeat};
  book["seat_sweep"] = {240, 240, sweep};
  book["countdown_face"] = {200, 200, countdownFace};
  book["code_plate"] = {760, 200, codePlate};
  book["button_share"] = {140, 140, shareButton};
}

}  // namespace zx::art
