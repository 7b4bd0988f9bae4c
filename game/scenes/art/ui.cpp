// Buttons, panels, dialogs and small icons.
#include <cmath>
#include <string>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// A raised, rounded button: a darker lip below, a lit face, a soft gloss on top.
void raised(Canvas& cv, Rgba colour, float radiusShare = 0.5f) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // The radius is a share of the shorter side, so 0.5 gives fully rounded ends. A 700 by 170
  // button has a lip of 13.6 and, at 0.5, a radius of 85.
  const float lip = h * 0.08f, r = std::min(w, h) * radiusShare;
  cv.roundRect(2, lip, w - 2, h - 1, r, Paint::solid(withAlpha(hex(0), 0.25f)), h * 0.04f);
  cv.roundRect(2, lip * 0.8f, w - 2, h - 2, r, Paint::solid(darker(colour, 0.3f)));
  // The face stops a lip's height above the bottom, and the darker plate painted before it shows
  // there as the raised edge. Painting these in another order would hide the lip or the face.
  cv.roundRect(2, 2, w - 2, h - lip, r,
               Paint::vertical(2, lighter(colour, 0.18f), h - lip, colour));
  cv.roundRect(
      w * 0.06f, h * 0.08f, w * 0.94f, h * 0.42f, r * 0.8f,
      Paint::vertical(h * 0.08f, withAlpha(white, 0.3f), h * 0.42f, withAlpha(white, 0.04f)));
}

// Only the width is read, so this needs a square picture; the same holds for the other painters
// here that work from s alone.
void roundButton(Canvas& cv, Rgba colour) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + s * 0.04f}, c - 3, Paint::solid(darker(colour, 0.35f)));
  cv.circle({c, c}, c - 5, Paint::vertical(0, lighter(colour, 0.3f), s, colour));
  cv.ring({c, c}, c - 5, s * 0.03f, Paint::solid(withAlpha(white, 0.6f)));
}

// Insets, shadow and border are fixed pixels and do not scale with the panel. The face ends at h -
// 10 and the shadow at h - 2, so the shadow shows below; the border comes last, over the face's
// edge.
void panel(Canvas& cv, Rgba top, Rgba bottom, Rgba border, float radius) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(6, 12, w - 6, h - 2, radius, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(6, 6, w - 6, h - 10, radius, Paint::vertical(0, top, h, bottom));
  cv.roundRectRing(6, 6, w - 6, h - 10, radius, 6, Paint::solid(border));
}

void timerRing(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  // Colour by angle from the top: the part that is left last (near the top) is red.
  cv.fill(
      0, 0, s, s,
      [&](float x, float y) {
        return std::fabs(Canvas::dist(x, y, {c, c}) - s * 0.455f) - s * 0.035f;
      },
      Paint::solid(white));
  for (int y = 0; y < cv.height(); ++y)
    for (int x = 0; x < cv.width(); ++x) {
      // Measured from the pixel's centre, hence the half; without it the ring would sit half a
      // pixel off the white band.
      const float dx = x + 0.5f - c, dy = y + 0.5f - c;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Turns the distance from the band's edge into coverage over one pixel: 0.5 on the edge, 1
      // from half a pixel inside, 0 from half a pixel outside. The coloured band is narrower than
      // the white one, which leaves about 2 pixels of white on either side at 176.
      const float cover = std::clamp(0.5f - (std::fabs(d - s * 0.455f) - s * 0.024f), 0.f, 1.f);
      if (cover <= 0) continue;
      // With y pointing down, atan2(dx, -dy) is 0 at the top and grows clockwise. The left half
      // comes out negative, so adding 1 gives a full 0..1 turn: right is 0.25, bottom 0.5, left
      // 0.75.
      float a = std::atan2(dx, -dy) / (2 * kPi);
      if (a < 0) a += 1;
      // Both halves meet in the same yellow at 0.5, so no seam shows at the bottom; the jump from
      // green to red falls at the top.
      const Rgba col = a < 0.5f ? mix(hex(0xFF3B30), hex(0xFFC531), a * 2)
                                : mix(hex(0xFFC531), hex(0x3BE06A), (a - 0.5f) * 2);
      cv.blend(x, y, withAlpha(col, cover));
    }
}

void homeLock(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  cv.circle({s / 2, s / 2}, s / 2 - 2, Paint::solid(withAlpha(hex(0x10131F), 0.72f)));
  cv.arc({s / 2, s * 0.42f}, s * 0.15f, s * 0.07f, 180, 360, Paint::solid(hex(0xD5DBE8)));
  // Painted after the shackle, whose arc is centred on this top edge, so the body covers the
  // shackle's ends. The keyhole follows on top.
  cv.roundRect(s * 0.28f, s * 0.42f, s * 0.72f, s * 0.76f, s * 0.06f,
               Paint::vertical(s * 0.42f, gold, s * 0.76f, goldDeep));
  cv.circle({s / 2, s * 0.56f}, s * 0.05f, Paint::solid(hex(0x5A3410)));
  cv.capsule({s / 2, s * 0.56f}, {s / 2, s * 0.66f}, s * 0.025f, Paint::solid(hex(0x5A3410)));
}

void spinner(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  for (int k = 0; k < 12; ++k) {
    const float a = k * 2 * kPi / 12;
    const P in{c + std::cos(a) * s * 0.24f, c + std::sin(a) * s * 0.24f},
        out{c + std::cos(a) * s * 0.42f, c + std::sin(a) * s * 0.42f};
    // Dividing by 11, the last index, makes the spokes run from 0.25 opacity up to exactly 1.
    cv.capsule(in, out, s * 0.045f, Paint::solid(withAlpha(white, 0.25f + 0.75f * k / 11.f)));
  }
}

void chatBubble(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // The bubble takes the upper 80 percent and the tail the rest: 80 and 20 pixels at a height of
  // 100.
  const float body = h * 0.8f;
  cv.roundRect(4, 6, w - 4, body + 2, h * 0.3f, Paint::solid(withAlpha(hex(0), 0.25f)), 6);
  // Dark with a light rim: the screen writes the message in white.
  const Rgba top = hex(0x34459A), bottom = hex(0x1E2A66);
  // The tail is a white triangle with a smaller dark one inside, which leaves a rim. Both start
  // above the bubble's lower edge, so the bubble painted afterwards hides their flat tops. The
  // dark one uses the gradient's bottom colour to match the bubble where they meet.
  cv.polygon({{w * 0.4f, body - 6}, {w * 0.6f, body - 6}, {w * 0.5f, h - 1}}, Paint::solid(white));
  cv.polygon({{w * 0.43f, body - 8}, {w * 0.57f, body - 8}, {w * 0.5f, h - 6}},
             Paint::solid(bottom));
  cv.roundRect(4, 2, w - 4, body, h * 0.3f, Paint::solid(white));
  cv.roundRect(7, 5, w - 7, body - 3, h * 0.27f, Paint::vertical(0, top, body, bottom));
}

void prizeBadge(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(4, 6, w - 4, h - 2, h / 2, Paint::solid(withAlpha(hex(0), 0.3f)), 5);
  cv.roundRect(4, 4, w - 4, h - 6, h / 2, Paint::vertical(0, hex(0x2B3A7A), h, hex(0x16204D)));
  cv.roundRectRing(4, 4, w - 4, h - 6, h / 2, 4, Paint::solid(gold));
  // Small coins at both ends leave the middle to the amount written over the badge.
  for (float x : {h * 0.3f, w - h * 0.3f}) {
    const P coin{x, h / 2 - 1};
    cv.circle(coin, h * 0.17f, Paint::solid(goldDeep));
    // Slightly smaller and one pixel higher than the dark disc, so the rim looks thicker below.
    cv.circle({coin.x, coin.y - 1}, h * 0.155f,
              Paint::vertical(coin.y - h * 0.15f, hex(0xFFE98A), coin.y + h * 0.15f, gold));
  }
}

// Only 'x' is tested; any other kind draws the back arrow, whose three strokes share the point at
// the left.
void icon(Canvas& cv, char kind) {
  const float s = static_cast<float>(cv.width());
  const Paint w = Paint::solid(white);
  if (kind == 'x') {
    cv.capsule({s * 0.34f, s * 0.34f}, {s * 0.66f, s * 0.66f}, s * 0.055f, w);
    cv.capsule({s * 0.66f, s * 0.34f}, {s * 0.34f, s * 0.66f}, s * 0.055f, w);
  } else {
    cv.capsule({s * 0.34f, s * 0.5f}, {s * 0.68f, s * 0.5f}, s * 0.05f, w);
    cv.capsule({s * 0.34f, s * 0.5f}, {s * 0.5f, s * 0.34f}, s * 0.05f, w);
    cv.capsule({s * 0.34f, s * 0.5f}, {s * 0.5f, s * 0.66f}, s * 0.05f, w);
  }
}

// A gold coin with a rim and a star, for the coin figures of the login buttons and the menu.
void coin(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  // The dark disc sits a little lower and shows as the coin's edge; the star's outer radius of
  // 0.45 * c stays well inside the ring at 0.72 * c.
  cv.circle({c, c + s * 0.03f}, c - 2, Paint::solid(hex(0x9A6A00)));
  cv.circle({c, c}, c - 3, Paint::vertical(0, hex(0xFFE27A), s, hex(0xE0A400)));
  cv.ring({c, c}, c * 0.72f, s * 0.05f, Paint::solid(hex(0xB07C00)));
  cv.star({c, c}, c * 0.45f, c * 0.2f, 5, Paint::solid(hex(0xFFF4C0)));
}

}  // namespace

// Each entry pairs a pixel size with a painter for a canvas of that size. Painters that read the
// canvas size follow a change of these numbers; those with literal coordinates, such as the
// results pictures, must be changed along with them.
void addUiArt(PictureBook& book) {
  book["button"] = {240, 96, [](Canvas& cv) { raised(cv, hex(0x2F8CFF), 0.42f); }};
  book["button_menu"] = {700, 170, [](Canvas& cv) { raised(cv, hex(0xEC7300), 0.5f); }};
  book["button_yes"] = {320, 130, [](Canvas& cv) { raised(cv, hex(0x1FA84A), 0.5f); }};
  book["button_no"] = {320, 130, [](Canvas& cv) { raised(cv, cherry, 0.5f); }};
  book["button_exit"] = {140, 140, [](Canvas& cv) {
                           roundButton(cv, cherry);
                           icon(cv, 'x');
                         }};
  book["button_back"] = {140, 140, [](Canvas& cv) {
                           roundButton(cv, hex(0x2F8CFF));
                           icon(cv, '<');
                         }};
  // One flat colour, so a tiny picture loses nothing when stretched.
  book["dialog_dim"] = {
      8, 8, [](Canvas& cv) { cv.clear(Paint::solid(withAlpha(hex(0x05081A), 0.62f))); }};
  // Panels are dark: the screens write on them in white.
  book["dialog_panel"] = {
      860, 560, [](Canvas& cv) { panel(cv, hex(0x2A3A85), hex(0x151D4A), hex(0x4D9BFF), 48); }};
  book["info_window"] = {
      700, 500, [](Canvas& cv) { panel(cv, hex(0x24306B), hex(0x141B45), hex(0x4D6BFF), 40); }};
  book["tip_panel"] = {700, 200,
                       [](Canvas& cv) { panel(cv, hex(0x24306B), hex(0x141B45), gold, 36); }};
  // The banner's middle is left to the title the screen writes there.
  book["results_window"] = {900, 1040, [](Canvas& cv) {
                              panel(cv, hex(0x24306B), hex(0x10173D), gold, 56);
                              // The banner spans 60 to 840 and 40 to 150, so the stars at 125 and
                              // 775 lie 325 from its middle at 450, on its centre line at 95.
                              cv.roundRect(60, 40, 840, 150, 40,
                                           Paint::vertical(40, hex(0xFFD35C), 150, hex(0xF39A00)));
                              for (float x : {125.f, 775.f})
                                cv.star({x, 95}, 34, 14, 5, Paint::solid(white));
                            }};
  book["results_row"] = {800, 150, [](Canvas& cv) {
                           cv.roundRect(4, 4, 796, 146, 36,
                                        Paint::vertical(0, hex(0x33428A), 150, hex(0x26316B)));
                         }};
  // Same size as results_row, so it can frame one; a wide translucent ring lies under a narrow
  // solid one as a glow.
  book["results_highlight"] = {800, 150, [](Canvas& cv) {
                                 cv.roundRectRing(6, 6, 794, 144, 34, 12,
                                                  Paint::solid(withAlpha(gold, 0.4f)), 8);
                                 cv.roundRectRing(6, 6, 794, 144, 34, 5, Paint::solid(gold));
                               }};
  book["prize_badge"] = {300, 90, prizeBadge};
  book["chat_bubble"] = {260, 100, chatBubble};
  book["timer_ring"] = {176, 176, timerRing};
  book["home_lock"] = {64, 64, homeLock};
  book["loading_spinner"] = {160, 160, spinner};
  book["coin"] = {96, 96, coin};
  book["button_social"] = {700, 170, [](Canvas& cv) { raised(cv, hex(0x3B5BDB), 0.3f); }};
  book["button_guest"] = {700, 170, [](Canvas& cv) { raised(cv, hex(0x2F9E44), 0.3f); }};
  book["text_field"] = {800, 120, [](Canvas& cv) {
                          const float w = static_cast<float>(cv.width()),
                                      h = static_cast<float>(cv.height());
                          cv.roundRect(2, 2, w - 2, h - 2, 18, Paint::solid(hex(0xFFFFFF)));
                          cv.roundRectRing(2, 2, w - 2, h - 2, 18, 4, Paint::solid(hex(0x8C8C8C)));
                        }};
}

}  // namespace zx::art
