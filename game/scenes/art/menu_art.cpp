// The main menu's pictures: its background and header, the big menu tiles with their icons, the
// table cards, the settings switches, the stake stepper and mode choice, the profile editor's
// avatar frame, the rating stars and the sparkle that drifts over the title.
#include <cmath>
#include <string>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// Builds the menu's pictures from layered shapes, with later shapes blended over earlier ones, so
// the order of calls in a painter is its stacking order. addMenuArt files each painter under a
// name with a canvas size, and the painter reads that size back through W and H when it runs.
// Painters that take a colour, state or seat count are wrapped in lambdas, so variants share one
// shape; the table cards are also built on the menu tile.
float W(const Canvas& cv) { return static_cast<float>(cv.width()); }
float H(const Canvas& cv) { return static_cast<float>(cv.height()); }

// A tile of the menu: a rounded, raised card in `colour` with a light rim.
void tile(Canvas& cv, Rgba colour, float radius) {
  const float w = W(cv), h = H(cv);
  // Shadow, side and face share their left and right edges but end at different heights: on a 300
  // pixel tile the face stops at 284, the darker side at 292 and the shadow at 298, and this makes
  // the card look raised.
  cv.roundRect(6, 14, w - 6, h - 2, radius, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(6, 10, w - 6, h - 8, radius, Paint::solid(darker(colour, 0.35f)));
  cv.roundRect(6, 6, w - 6, h - 16, radius,
               Paint::vertical(6, lighter(colour, 0.22f), h - 16, colour));
  cv.roundRectRing(6, 6, w - 6, h - 16, radius, 4, Paint::solid(withAlpha(white, 0.35f)));
  // The gloss is placed by fractions of the tile, so it keeps to the upper part at any size; it
  // fades almost to nothing at its lower edge so that no line shows there.
  cv.roundRect(
      w * 0.05f, h * 0.07f, w * 0.95f, h * 0.38f, radius * 0.8f,
      Paint::vertical(h * 0.07f, withAlpha(white, 0.22f), h * 0.38f, withAlpha(white, 0.02f)));
}

void gear(Canvas& cv) {
  const float s = W(cv), c = s / 2;
  const Paint w = Paint::solid(white);
  for (int k = 0; k < 8; ++k) {
    const float a = k * 2 * kPi / 8;
    // The teeth start inside the ring's band and share its opaque white, so the overlap leaves no
    // seam. They reach 0.43 of the width from the centre, about 52 of the 60 pixels available in a
    // 120 pixel icon.
    cv.capsule({c + std::cos(a) * s * 0.26f, c + std::sin(a) * s * 0.26f},
               {c + std::cos(a) * s * 0.36f, c + std::sin(a) * s * 0.36f}, s * 0.07f, w);
  }
  cv.ring({c, c}, s * 0.2f, s * 0.11f, w);
}

void wheelIcon(Canvas& cv) {
  const float s = W(cv), c = s / 2;
  // Four colours over eight wedges: k and k + 4 match, so opposite wedges have the same colour.
  const Rgba seg[4] = {softRed, softGreen, softYellow, softBlue};
  for (int k = 0; k < 8; ++k) {
    const float a0 = k * 45.f, a1 = a0 + 45.f;
    const float r0 = a0 * kPi / 180, r1 = a1 * kPi / 180;
    // The extra point halfway along the wedge lies slightly further out, which bends the outer
    // edge towards a circle; the gold ring painted afterwards covers the remaining corners.
    cv.polygon({{c, c},
                {c + std::cos(r0) * s * 0.4f, c + std::sin(r0) * s * 0.4f},
                {c + std::cos((r0 + r1) / 2) * s * 0.42f, c + std::sin((r0 + r1) / 2) * s * 0.42f},
                {c + std::cos(r1) * s * 0.4f, c + std::sin(r1) * s * 0.4f}},
               Paint::solid(seg[k % 4]));
  }
  cv.ring({c, c}, s * 0.41f, s * 0.05f, Paint::solid(gold));
  cv.circle({c, c}, s * 0.08f, Paint::solid(white));
  // The pointer comes last because its tip, at 0.16 of the height, reaches over the rim, whose top
  // is near 0.09.
  cv.polygon({{c - s * 0.07f, s * 0.04f}, {c + s * 0.07f, s * 0.04f}, {c, s * 0.16f}},
             Paint::solid(white));
}

void bagIcon(Canvas& cv) {
  const float s = W(cv);
  // With 90 pointing down, 180 to 360 is the upper half of the circle. Its centre lies just below
  // the bag's top edge, so the handle's ends merge into the body.
  cv.arc({s / 2, s * 0.36f}, s * 0.14f, s * 0.05f, 180, 360, Paint::solid(white));
  cv.roundRect(s * 0.22f, s * 0.34f, s * 0.78f, s * 0.82f, s * 0.08f, Paint::solid(white));
  cv.star({s / 2, s * 0.58f}, s * 0.12f, s * 0.05f, 5, Paint::solid(hex(0xB0329A)));
}

void videoIcon(Canvas& cv) {
  const float s = W(cv);
  cv.roundRect(s * 0.14f, s * 0.26f, s * 0.86f, s * 0.74f, s * 0.1f, Paint::solid(white));
  // The triangle is painted green, not cut out, so it keeps this colour whatever the icon is laid
  // on.
  cv.polygon({{s * 0.42f, s * 0.36f}, {s * 0.42f, s * 0.64f}, {s * 0.64f, s * 0.5f}},
             Paint::solid(hex(0x1FA84A)));
}

void friendsIcon(Canvas& cv) {
  const float s = W(cv);
  const Paint w = Paint::solid(white);
  cv.circle({s * 0.36f, s * 0.36f}, s * 0.11f, w);
  cv.roundRect(s * 0.18f, s * 0.52f, s * 0.54f, s * 0.8f, s * 0.12f, w);
  // The second figure is fainter so that it reads as standing behind. Where the two bodies
  // overlap, translucent white over solid white stays white, and the nearer figure keeps its
  // outline.
  cv.circle({s * 0.64f, s * 0.4f}, s * 0.09f, Paint::solid(withAlpha(white, 0.8f)));
  cv.roundRect(s * 0.5f, s * 0.54f, s * 0.82f, s * 0.78f, s * 0.1f,
               Paint::solid(withAlpha(white, 0.8f)));
}

void pencil(Canvas& cv) {
  const float s = W(cv);
  cv.circle({s / 2, s / 2}, s / 2 - 2, Paint::solid(hex(0x2F8CFF)));
  cv.capsule({s * 0.32f, s * 0.68f}, {s * 0.66f, s * 0.34f}, s * 0.08f, Paint::solid(white));
  // The tip's wide side overlaps the round lower end of the shaft, so the two join without a gap.
  cv.polygon({{s * 0.24f, s * 0.76f}, {s * 0.27f, s * 0.6f}, {s * 0.4f, s * 0.73f}},
             Paint::solid(white));
}

void plusMinus(Canvas& cv, bool plus) {
  const float s = W(cv), c = s / 2;
  cv.circle({c, c + s * 0.04f}, c - 3, Paint::solid(darker(hex(0x1FA84A), 0.35f)));
  cv.circle({c, c}, c - 5, Paint::vertical(0, lighter(hex(0x1FA84A), 0.3f), s, hex(0x1FA84A)));
  cv.capsule({s * 0.3f, c}, {s * 0.7f, c}, s * 0.06f, Paint::solid(white));
  // The minus is the plus without its upright bar, so the two buttons match in everything else.
  if (plus) cv.capsule({c, s * 0.3f}, {c, s * 0.7f}, s * 0.06f, Paint::solid(white));
}

// A settings switch: a track with the knob at the end that tells its state.
void toggleSwitch(Canvas& cv, bool on) {
  const float w = W(cv), h = H(cv), r = h / 2 - 4;
  const Rgba track = on ? hex(0x2FD158) : hex(0x59607A);
  cv.roundRect(4, 6, w - 4, h - 2, r, Paint::solid(withAlpha(hex(0), 0.3f)), 4);
  cv.roundRect(4, 4, w - 4, h - 6, r, Paint::vertical(4, lighter(track, 0.15f), h, track));
  // The knob's centre is one track radius in from the end: on a 180 by 90 switch it is at x 135
  // when on and 45 when off. The y of 44 is the middle of the track, which runs from 4 to 84.
  const P knob{on ? w - 4 - r : 4 + r, h / 2 - 1};
  cv.circle({knob.x, knob.y + 2}, r - 4, Paint::solid(withAlpha(hex(0), 0.3f)), 3);
  cv.circle(knob, r - 5, Paint::vertical(knob.y - r, white, knob.y + r, cloud));
}

// A level's track and its knob.
void sliderTrack(Canvas& cv) {
  const float w = W(cv), h = H(cv);
  cv.roundRect(2, 2, w - 2, h - 2, h / 2 - 2, Paint::solid(withAlpha(hex(0x05081A), 0.6f)));
  cv.roundRectRing(2, 2, w - 2, h - 2, h / 2 - 2, 3, Paint::solid(hex(0x4D6BFF)));
}
void sliderKnob(Canvas& cv) {
  // The margin of 5 leaves room for the shadow: at 80 pixels the radius is 35, and the shadow, 3
  // lower, ends at 78 before its soft edge.
  const float s = W(cv), r = s / 2 - 5;
  cv.circle({s / 2, s / 2 + 3}, r, Paint::solid(withAlpha(hex(0), 0.3f)), 3);
  cv.circle({s / 2, s / 2}, r, Paint::vertical(s / 2 - r, white, s / 2 + r, cloud));
  cv.circle({s / 2, s / 2}, r * 0.35f, Paint::solid(hex(0x2FD158)));
}

// A rule-variant choice: a pill, lit when chosen.
void choice(Canvas& cv, bool on) {
  const float w = W(cv), h = H(cv);
  // Both states use the same outline, so exchanging the pictures does not move the pill; only the
  // fill and the rim's colour and width differ.
  if (on) {
    cv.roundRect(4, 4, w - 4, h - 4, h / 2 - 4,
                 Paint::vertical(4, hex(0x3D86F0), h - 4, hex(0x1F5FC8)));
    cv.roundRectRing(4, 4, w - 4, h - 4, h / 2 - 4, 5, Paint::solid(gold));
  } else {
    cv.roundRect(4, 4, w - 4, h - 4, h / 2 - 4, Paint::solid(withAlpha(hex(0x0D1230), 0.6f)));
    cv.roundRectRing(4, 4, w - 4, h - 4, h / 2 - 4, 3, Paint::solid(hex(0x4D6BFF)));
  }
}

// A table card: felt in the table's colour, a ring of seats and a strip for the stake.
void tableCard(Canvas& cv, int seats, Rgba felt) {
  const float w = W(cv), h = H(cv);
  // The tile has to come first, since it fills nearly the whole card and would cover the table and
  // the strip.
  tile(cv, felt, 40);
  const P c{w * 0.22f, h * 0.46f};
  cv.circle(c, h * 0.3f, Paint::solid(darker(felt, 0.45f)));
  cv.circle(c, h * 0.26f, Paint::radial(c, h * 0.26f, lighter(felt, 0.25f), felt));
  // `seats` must not exceed 4, the length of this list; a card for two uses only red and green.
  const Rgba colours[4] = {red, green, yellow, blue};
  for (int k = 0; k < seats; ++k) {
    // Two seats sit at 90 and 270 degrees, bottom and top; four sit on the diagonals at 45, 135,
    // 225 and 315.
    const float a = (seats == 2 ? 90.f + 180.f * k : 45.f + 90.f * k) * kPi / 180;
    const P p{c.x + std::cos(a) * h * 0.3f, c.y + std::sin(a) * h * 0.3f};
    cv.circle({p.x, p.y + 2}, h * 0.075f, Paint::solid(withAlpha(hex(0), 0.35f)), 3);
    cv.circle(
        p, h * 0.07f,
        Paint::vertical(p.y - h * 0.07f, lighter(colours[k], 0.35f), p.y + h * 0.07f, colours[k]));
  }
  cv.roundRect(w * 0.42f, h * 0.56f, w * 0.94f, h * 0.82f, h * 0.12f,
               Paint::solid(withAlpha(hex(0x0D1230), 0.55f)));
}

void header(Canvas& cv) {
  const float w = W(cv), h = H(cv);
  // Starting 40 pixels above the canvas puts the upper rounded corners out of sight, so the bar
  // meets the screen's top edge squarely and only its lower corners are round.
  cv.roundRect(0, -40, w, h - 6, 40, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(0, -40, w, h - 12, 40, Paint::vertical(0, hex(0x24306B), h, hex(0x141B45)));
  cv.roundRect(0, h - 18, w, h - 10, 4, Paint::solid(withAlpha(gold, 0.8f)));
}

void coinPill(Canvas& cv) {
  const float w = W(cv), h = H(cv);
  cv.roundRect(2, 2, w - 2, h - 2, h / 2 - 2, Paint::solid(withAlpha(hex(0x05081A), 0.6f)));
  cv.roundRectRing(2, 2, w - 2, h - 2, h / 2 - 2, 3, Paint::solid(withAlpha(gold, 0.7f)));
}

void sparkle(Canvas& cv, float phase) {
  const float s = W(cv), c = s / 2;
  // The factor drives both size and opacity. Over the six frames it is about 0.52, 0.81, 0.98,
  // 0.98, 0.81 and 0.52, so the sparkle swells and shrinks evenly and the sequence can repeat
  // without a jump.
  const float k = 0.35f + 0.65f * std::sin(phase * kPi);
  cv.circle({c, c}, s * 0.45f * k,
            Paint::radial({c, c}, s * 0.45f * k, withAlpha(hex(0xFFF3B0), 0.55f * k),
                          withAlpha(hex(0xFFF3B0), 0)));
  cv.star({c, c}, s * 0.42f * k, s * 0.07f * k, 4, Paint::solid(withAlpha(white, 0.9f * k)));
}

void stars(Canvas& cv) {
  const float w = W(cv), h = H(cv);
  for (int k = 0; k < 5; ++k) {
    // The centres divide the width into five equal cells: on the 500 pixel picture they are at 50,
    // 150, 250, 350 and 450, and an outer radius of 44 keeps neighbouring stars apart.
    const P c{w * (0.1f + 0.2f * k), h / 2};
    cv.star({c.x, c.y + 4}, h * 0.46f, h * 0.2f, 5, Paint::solid(withAlpha(hex(0), 0.3f)), 3);
    cv.star(c, h * 0.44f, h * 0.19f, 5,
            Paint::vertical(c.y - h * 0.44f, hex(0xFFE98A), c.y + h * 0.44f, goldDeep));
  }
}

void avatarChoice(Canvas& cv) {
  const float s = W(cv);
  // Only the ring is painted; the middle stays transparent, so whatever lies beneath the frame
  // shows through.
  cv.roundRectRing(4, 4, s - 4, s - 4, s * 0.18f, s * 0.06f, Paint::solid(white));
}

void statRow(Canvas& cv) {
  const float w = W(cv), h = H(cv);
  cv.roundRect(2, 2, w - 2, h - 2, h * 0.3f, Paint::solid(withAlpha(hex(0x0D1230), 0.55f)));
}

}  // namespace

// Assigning through the key means that a name already in the book is replaced without notice, so
// names have to be unique across the art files that fill the same book.
void addMenuArt(PictureBook& book) {
  book["menu_background"] = {
      1080, 1920, [](Canvas& cv) {
        const float w = W(cv), h = H(cv);
        cv.clear(Paint::vertical(0, hex(0x3148B8), h, hex(0x0B1238)));
        // The glow fades to zero opacity exactly at the circle's radius, so its border cannot be
        // seen against the gradient. It must follow clear, which paints the whole canvas.
        cv.circle({w / 2, h * 0.3f}, w * 0.95f,
                  Paint::radial({w / 2, h * 0.3f}, w * 0.95f, withAlpha(hex(0x8FA6FF), 0.35f),
                                withAlpha(hex(0x8FA6FF), 0)));
      }};
  book["menu_header"] = {1080, 300, header};
  book["coin_pill"] = {420, 110, coinPill};
  book["menu_tile_blue"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0x2F7BE8), 44); }};
  book["menu_tile_green"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0x168A3A), 44); }};
  book["menu_tile_orange"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0xC25500), 44); }};
  book["menu_tile_purple"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0x8E44C9), 44); }};
  book["menu_tile_red"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0xD8342E), 44); }};
  book["menu_tile_teal"] = {480, 300, [](Canvas& cv) { tile(cv, hex(0x138F8A), 44); }};
  book["round_tile"] = {200, 200, [](Canvas& cv) { tile(cv, hex(0x3B5BDB), 60); }};
  book["icon_settings"] = {120, 120, gear};
  book["icon_wheel"] = {120, 120, wheelIcon};
  book["icon_shop"] = {120, 120, bagIcon};
  book["icon_video"] = {120, 120, videoIcon};
  book["icon_friends"] = {120, 120, friendsIcon};
  book["button_edit"] = {100, 100, pencil};
  book["button_plus"] = {140, 140, [](Canvas& cv) { plusMinus(cv, true); }};
  book["button_minus"] = {140, 140, [](Canvas& cv) { plusMinus(cv, false); }};
  book["switch_on"] = {180, 90, [](Canvas& cv) { toggleSwitch(cv, true); }};
  book["switch_off"] = {180, 90, [](Canvas& cv) { toggleSwitch(cv, false); }};
  book["slider_track"] = {440, 44, sliderTrack};
  book["slider_knob"] = {80, 80, sliderKnob};
  book["choice_on"] = {260, 110, [](Canvas& cv) { choice(cv, true); }};
  book["choice_off"] = {260, 110, [](Canvas& cv) { choice(cv, false); }};
  book["table_card_2"] = {900, 260, [](Canvas& cv) { tableCard(cv, 2, hex(0x1F8A4C)); }};
  book["table_card_4"] = {900, 260, [](Canvas& cv) { tableCard(cv, 4, hex(0x2C5FC9)); }};
  book["table_card_high"] = {900, 260, [](Canvas& cv) { tableCard(cv, 4, hex(0x9A3AB8)); }};
  book["rate_stars"] = {500, 100, stars};
  book["avatar_choice_frame"] = {180, 180, avatarChoice};
  book["stat_row"] = {760, 80, statRow};
  // Names run from 0 to 5. The half step takes the phase at the middle of each sixth, from 1/12 to
  // 11/12, so no frame falls on the weakest points at 0 and 1.
  for (int f = 0; f < 6; ++f)
    book["menu_sparkle_" + std::to_string(f)] = {
        96, 96, [f](Canvas& cv) { sparkle(cv, (f + 0.5f) / 6.f); }};
}

}  // namespace zx::art
