// The economy's pictures: the fortune wheel, the shop and its offers, the in-match chat window
// and the house adverts. Texts are never painted in: the screens write them, so they fit.
#include <cmath>
#include <string>
#include <vector>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;
// wheelDisc() sizes its colour table by this: with a larger count the added sectors would be
// default black until colours are added, and a smaller one does not compile with eight entries.
constexpr int kWheelSectors = 8;

// A point at `radius` from c, `degrees` clockwise from straight up (y down on the canvas).
P onCircle(P c, float radius, float degrees) {
  // Sine drives x and negative cosine drives y, so 0 is up and 90 is right. Canvas::arc() counts
  // from the right instead, so angles for the two are not interchangeable.
  const float a = degrees * kPi / 180.f;
  return {c.x + radius * std::sin(a), c.y - radius * std::cos(a)};
}

void wedge(Canvas& cv, P c, float r, float from, float to, const Paint& paint) {
  std::vector<P> points{c};
  // Steps along the rim every 1.5 degrees; a 45 degree sector gets 31 rim points. The 0.01 keeps
  // the last one despite rounding. A span that is not a multiple of 1.5 stops short: 40 degrees
  // would end at 39.
  for (float a = from; a <= to + 0.01f; a += 1.5f) points.push_back(onCircle(c, r, a));
  cv.polygon(points, paint);
}

// Sector k's middle sits (360 / n) x (k + 1) degrees clockwise from the top, so the wheel, turned
// counter-clockwise by that angle, brings it under the pointer.
void wheelDisc(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c0 = s / 2;
  const P c{c0, c0};
  const Rgba colours[kWheelSectors] = {hex(0xE8413B), hex(0xFF8A1F), hex(0xFFC531), hex(0x35C95A),
                                       hex(0x3FA9F5), hex(0x2F5BFF), hex(0x8E44DD), hex(0xE0457B)};
  // A centred glow rather than a drop shadow: the disc turns.
  cv.circle(c, c0 - 2, Paint::solid(withAlpha(hex(0), 0.35f)), 8);
  cv.circle(c, c0 - 4, Paint::vertical(0, hex(0xFFE27A), s, goldDeep));
  // The sectors stop at 86% of the radius and leave a gold rim for the studs.
  const float r = c0 * 0.86f, span = 360.f / kWheelSectors;
  for (int k = 0; k < kWheelSectors; ++k) {
    // With 45 degree sectors, k = 0 is centred on 45 and runs from 22.5 to 67.5, while k = 7 is
    // centred on 360, at the top.
    const float mid = span * (k + 1);
    const Rgba col = colours[k];
    wedge(cv, c, r, mid - span / 2, mid + span / 2,
          Paint::radial(c, r, lighter(col, 0.25f), darker(col, 0.1f)));
  }
  // A second pass, because a later wedge would otherwise paint over half of the previous divider.
  for (int k = 0; k < kWheelSectors; ++k) {
    const float edge = span * (k + 1) + span / 2;
    cv.capsule(c, onCircle(c, r, edge), s * 0.006f, Paint::solid(withAlpha(white, 0.85f)));
    // Studs at 0.93 sit midway between the sectors and the disc's edge: a large one at each
    // divider and a smaller one at each sector's middle.
    cv.circle(onCircle(c, c0 * 0.93f, edge), s * 0.018f, Paint::solid(white));
    cv.circle(onCircle(c, c0 * 0.93f, edge - span / 2), s * 0.012f, Paint::solid(hex(0xFFF4C0)));
  }
  // Drawn last to cover the sectors' outer edges and the dividers' ends.
  cv.ring(c, r, s * 0.012f, Paint::solid(hex(0xB07C00)));
}

void wheelHub(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  // Layers go from the outside in: shadow, gold rim, dark face, star. Each smaller disc leaves a
  // band of the one below.
  cv.circle({c, c + 3}, c - 3, Paint::solid(withAlpha(hex(0), 0.4f)), 4);
  cv.circle({c, c}, c - 5, Paint::vertical(0, hex(0xFFE98A), s, goldDeep));
  cv.circle({c, c}, c * 0.62f, Paint::vertical(0, hex(0x2A3A85), s, hex(0x151D4A)));
  cv.star({c, c}, c * 0.45f, c * 0.2f, 5, Paint::solid(gold));
}

// Points down at the top of the wheel.
void wheelPointer(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // The shadow is the same triangle, slightly wider, 5 to 6% lower and softened, so it has to be
  // painted before the red one.
  cv.polygon({{w * 0.12f, h * 0.1f}, {w * 0.88f, h * 0.1f}, {w * 0.5f, h * 0.96f}},
             Paint::solid(withAlpha(hex(0), 0.35f)), 6);
  cv.polygon({{w * 0.15f, h * 0.05f}, {w * 0.85f, h * 0.05f}, {w * 0.5f, h * 0.9f}},
             Paint::vertical(0, hex(0xFF6B5E), h, hex(0xB3261E)));
  cv.circle({w * 0.5f, h * 0.28f}, w * 0.14f, Paint::solid(white));
}

// Margins are fixed pixels, not fractions of the size: the body stops 10 above the bottom to leave
// room for the shadow. The border is centred on the body's edge and covers 3 pixels on either side
// of it.
void panel(Canvas& cv, Rgba top, Rgba bottom, Rgba border, float radius) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(6, 12, w - 6, h - 2, radius, Paint::solid(withAlpha(hex(0), 0.35f)), 10);
  cv.roundRect(6, 6, w - 6, h - 10, radius, Paint::vertical(0, top, h, bottom));
  cv.roundRectRing(6, 6, w - 6, h - 10, radius, 6, Paint::solid(border));
}

// A light pill the chat window's phrases are written on in dark ink.
void phraseButton(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(3, 6, w - 3, h - 1, h * 0.45f, Paint::solid(hex(0xA9B4D6)));
  // At height 92 the body is 83 high and the radius 41.4, so the ends are almost half circles. The
  // darker copy beneath shows as a 5 pixel lip at the bottom.
  cv.roundRect(3, 3, w - 3, h - 6, h * 0.45f, Paint::vertical(0, hex(0xFFFFFF), h, hex(0xE6EBF7)));
}

void roundSlot(Canvas& cv, Rgba face) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  cv.circle({c, c + 3}, c - 3, Paint::solid(withAlpha(hex(0), 0.3f)), 3);
  cv.circle({c, c}, c - 4, Paint::solid(face));
  // The ring is centred on the face's edge, so its translucent white lightens the rim and spills a
  // little outside it.
  cv.ring({c, c}, c - 4, s * 0.03f, Paint::solid(withAlpha(white, 0.5f)));
}

void closeButton(Canvas& cv) {
  const float s = static_cast<float>(cv.width()), c = s / 2;
  // The darker disc sits lower and shows as a crescent under the button, which gives it thickness.
  cv.circle({c, c + s * 0.04f}, c - 3, Paint::solid(darker(cherry, 0.35f)));
  cv.circle({c, c}, c - 5, Paint::vertical(0, lighter(cherry, 0.3f), s, cherry));
  cv.ring({c, c}, c - 5, s * 0.03f, Paint::solid(withAlpha(white, 0.7f)));
  // Two strokes along the diagonals, from 34% to 66% of the side, form the cross.
  cv.capsule({s * 0.34f, s * 0.34f}, {s * 0.66f, s * 0.66f}, s * 0.06f, Paint::solid(white));
  cv.capsule({s * 0.66f, s * 0.34f}, {s * 0.34f, s * 0.66f}, s * 0.06f, Paint::solid(white));
}

void coinAt(Canvas& cv, P c, float r) {
  // r is the radius of the dark base, which is shifted down by 8%, so a coin reaches 1.08 r below
  // c. Leave that much room when placing one.
  cv.circle({c.x, c.y + r * 0.08f}, r, Paint::solid(hex(0x9A6A00)));
  cv.circle(c, r * 0.96f, Paint::vertical(c.y - r, hex(0xFFE27A), c.y + r, hex(0xE0A400)));
  cv.star(c, r * 0.45f, r * 0.2f, 5, Paint::solid(hex(0xFFF4C0)));
}

// The cards leave a band at the top (the title) and one near the bottom (the line) plain.
void cardBase(Canvas& cv, Rgba top, Rgba bottom) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  cv.roundRect(0, 0, w, h, 60, Paint::vertical(0, top, h, bottom));
  // A border 8 thick, centred 4 pixels in, ends flush with the card's edge.
  cv.roundRectRing(4, 4, w - 4, h - 4, 56, 8, Paint::solid(withAlpha(white, 0.5f)));
  for (int i = 0; i < 14; ++i) {
    // Remainders scatter the stars without random numbers, so a card looks the same each time it
    // is painted. On a 900 x 1400 card y stays from 420 up to 1000: i = 6 gives x = 1038 - 900 =
    // 138 and y = 420 + 2. The height must be above 820.
    const float x = std::fmod(i * 173.f, w), y = 420 + std::fmod(i * 97.f, h - 820);
    cv.star({x, y}, 14, 6, 5, Paint::solid(withAlpha(white, 0.25f)));
  }
}

void cardWheel(Canvas& cv) {
  cardBase(cv, hex(0x3B2A8C), hex(0x120B3A));
  const float w = static_cast<float>(cv.width());
  const P c{w / 2, 700};
  const Rgba colours[4] = {hex(0xE8413B), hex(0xFFC531), hex(0x35C95A), hex(0x3FA9F5)};
  // The gold disc is 30 wider than the sectors and shows as the rim.
  cv.circle(c, 300, Paint::solid(gold));
  for (int k = 0; k < 8; ++k)
    wedge(cv, c, 270, k * 45.f, (k + 1) * 45.f, Paint::solid(colours[k % 4]));
  cv.circle(c, 60, Paint::solid(gold));
  // The tip at y = 460 reaches 30 pixels into the sectors, which begin at 430, so it is drawn
  // after them.
  cv.polygon({{c.x - 40, 380}, {c.x + 40, 380}, {c.x, 460}}, Paint::solid(cherry));
  for (P p : {P{160, 960}, P{260, 1010}, P{720, 980}, P{640, 1030}}) coinAt(cv, p, 50);
}

void cardBoard(Canvas& cv) {
  cardBase(cv, hex(0x0F6B4A), hex(0x06281E));
  const float w = static_cast<float>(cv.width());
  const P c{w / 2, 700};
  cv.roundRect(c.x - 300, c.y - 300, c.x + 300, c.y + 300, 30, Paint::solid(cloud));
  const Rgba seats[4] = {red, green, blue, yellow};
  // Clockwise from the top left, in step with seats: entry s of one belongs to entry s of the
  // other.
  const P corners[4] = {{c.x - 170, c.y - 170},
                        {c.x + 170, c.y - 170},
                        {c.x + 170, c.y + 170},
                        {c.x - 170, c.y + 170}};
  for (int s = 0; s < 4; ++s) {
    // Each yard spans 60 to 280 from the centre, which leaves a cross 120 wide between the yards
    // and a border of 20 around them.
    cv.roundRect(corners[s].x - 110, corners[s].y - 110, corners[s].x + 110, corners[s].y + 110, 24,
                 Paint::solid(seats[s]));
    cv.circle(corners[s], 50, Paint::solid(white));
    cv.circle(corners[s], 30, Paint::solid(darker(seats[s], 0.2f)));
  }
  cv.star(c, 70, 30, 5, Paint::solid(gold));
  // A die beside the board.
  cv.roundRect(620, 930, 780, 1090, 30, Paint::solid(white));
  for (P p : {P{660, 970}, P{740, 1050}, P{700, 1010}}) cv.circle(p, 14, Paint::solid(ink));
}

void cardChat(Canvas& cv) {
  cardBase(cv, hex(0x8C2A5E), hex(0x2E0A22));
  const Paint bubble = Paint::solid(white);
  cv.roundRect(120, 440, 620, 640, 90, bubble);
  // The tail starts 20 pixels inside the bubble; both are the same opaque white, so no seam shows.
  cv.polygon({{200, 620}, {300, 620}, {170, 720}}, bubble);
  cv.roundRect(300, 720, 800, 920, 90, Paint::solid(hex(0xFFE27A)));
  cv.polygon({{700, 900}, {780, 900}, {800, 1000}}, Paint::solid(hex(0xFFE27A)));
  for (float x : {250.f, 370.f, 490.f}) cv.circle({x, 540}, 26, Paint::solid(hex(0x8C2A5E)));
  // A smiley in the second bubble.
  const P f{550, 820};
  cv.circle(f, 70, Paint::solid(gold));
  cv.circle({f.x - 24, f.y - 16}, 10, Paint::solid(ink));
  cv.circle({f.x + 24, f.y - 16}, 10, Paint::solid(ink));
  // Here 90 degrees is down, so 25 to 155 passes through the bottom and curves as a smile.
  cv.arc(f, 40, 10, 25, 155, Paint::solid(ink));
}

void bannerStrip(Canvas& cv) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // clear() covers the strip edge to edge, with no rounded corners or margin.
  cv.clear(Paint::vertical(0, hex(0x1B2455), h, hex(0x0D1230)));
  cv.capsule({0, 1}, {w, 1}, 1.5f, Paint::solid(gold));
  // Placed and sized from the height alone, so the coin stays round and at the left whatever the
  // strip's width.
  coinAt(cv, {h * 0.75f, h / 2}, h * 0.32f);
}

}  // namespace

void addEconomyArt(PictureBook& book) {
  // The wheel parts, panels and buttons read the canvas size when they paint, though some margins
  // are fixed pixels.
  book["wheel_disc"] = {800, 800, wheelDisc};
  book["wheel_hub"] = {180, 180, wheelHub};
  book["wheel_pointer"] = {120, 150, wheelPointer};
  // One painter serves the panels, offers and tabs; the entries differ in colours, corner radius
  // and size.
  book["economy_panel"] = {1000, 1500,
                           [](Canvas& cv) { panel(cv, hex(0x2A3A85), hex(0x10173D), gold, 60); }};
  book["shop_offer"] = {
      960, 380, [](Canvas& cv) { panel(cv, hex(0x33428A), hex(0x202A66), hex(0x4D9BFF), 36); }};
  book["shop_tab"] = {
      300, 110, [](Canvas& cv) { panel(cv, hex(0x24306B), hex(0x141B45), hex(0x4D6BFF), 30); }};
  book["shop_tab_active"] = {300, 110,
                             [](Canvas& cv) { panel(cv, hex(0xFFB13B), hex(0xE07800), gold, 30); }};
  book["chat_panel"] = {
      1000, 640, [](Canvas& cv) { panel(cv, hex(0x24306B), hex(0x141B45), hex(0x4D6BFF), 40); }};
  book["chat_phrase"] = {440, 92, phraseButton};
  book["chat_emoji_slot"] = {120, 120, [](Canvas& cv) { roundSlot(cv, hex(0x33428A)); }};
  book["advert_close"] = {140, 140, closeButton};
  book["advert_banner"] = {1080, 70, bannerStrip};
  // The cards place most of their artwork at fixed coordinates, so changing 900 x 1400 means
  // moving that artwork too.
  book["advert_card_0"] = {900, 1400, cardWheel};
  book["advert_card_1"] = {900, 1400, cardBoard};
  book["advert_card_2"] = {900, 1400, cardChat};
}

}  // namespace zx::art
