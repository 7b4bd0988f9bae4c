// The die: six faces, tumbling frames, the idle die, and the match die's plate, shade and arrow.
#include <cmath>
#include <string>
#include <vector>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// Paints the die pictures as recipes: addDiceArt stores a painter under each name, and drawing
// happens when that painter is run on a canvas. The still faces, the tumbling frames and the idle
// die all go through die, which takes its pip positions from pipsOf and turns them together with
// the body. Those painters scale with the canvas width, while the plate, shade and arrow are laid
// out in fixed pixels.
const std::vector<P>& pipsOf(int value) {
  static const std::vector<P> pips[7] = {
      {},
      {{0.5f, 0.5f}},
      {{0.27f, 0.27f}, {0.73f, 0.73f}},
      {{0.27f, 0.27f}, {0.5f, 0.5f}, {0.73f, 0.73f}},
      {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
      {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.5f, 0.5f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
      {{0.27f, 0.25f},
       {0.73f, 0.25f},
       {0.27f, 0.5f},
       {0.73f, 0.5f},
       {0.27f, 0.75f},
       {0.73f, 0.75f}},
  };
  // Anything outside 1..6, 0 included, gives the single centre pip, so the index stays inside the
  // table and die has to treat 0 itself.
  return pips[value < 1 || value > 6 ? 1 : value];
}

// A die of side `side` centred on c, turned by `degrees`, showing `value` (0: no pips).
void die(Canvas& cv, P c, float side, float degrees, int value) {
  const float a = degrees * kPi / 180, cs = std::cos(a), sn = std::sin(a);
  auto at = [&](float u, float v) {  // u, v in 0..1 over the face
    const float x = (u - 0.5f) * side, y = (v - 0.5f) * side;
    return P{c.x + x * cs - y * sn, c.y + x * sn + y * cs};
  };
  const float round = side * 0.2f;
  const float h = side / 2 - round;
  // Corners of a smaller square that `round` grows again: for side 100 they lie 30 from the centre
  // on each axis, and the rounding of 20 brings the edges out to 50.
  std::vector<P> corners{at(0.5f - h / side, 0.5f - h / side), at(0.5f + h / side, 0.5f - h / side),
                         at(0.5f + h / side, 0.5f + h / side),
                         at(0.5f - h / side, 0.5f + h / side)};
  // A rounded corner reaches about 0.62 of the side from the centre (0.3 * 1.414 + 0.2), so this
  // box holds the die at any angle.
  const float ext = side * 0.75f;
  auto shape = [&](float x, float y) { return sdPolygon(x, y, corners) - round; };
  // Sampling the shape higher up moves the shadow down; it goes first so that the body covers its
  // middle.
  cv.fill(
      c.x - ext, c.y - ext + side * 0.05f, c.x + ext, c.y + ext + side * 0.05f,
      [&](float x, float y) { return shape(x, y - side * 0.05f); },
      Paint::solid(withAlpha(hex(0), 0.28f)), side * 0.05f);
  cv.fill(
      c.x - ext, c.y - ext, c.x + ext, c.y + ext,
      [&](float x, float y) { return shape(x, y) - side * 0.02f; }, Paint::solid(hex(0xB8C0D2)));
  cv.fill(c.x - ext, c.y - ext, c.x + ext, c.y + ext, shape,
          Paint::linear(at(0, 0), white, at(1, 1), hex(0xDDE2EC)));
  for (const P& p : pipsOf(value)) {
    // pipsOf(0) returns the one-pip list, so without this a blank die would get a red pip.
    if (value == 0) break;
    const P q = at(p.x, p.y);
    const float r = side * (value == 1 ? 0.12f : 0.085f);
    // The highlight is offset in canvas directions, not through `at`, so it stays at the upper
    // left however the die is turned.
    cv.circle(q, r,
              Paint::radial({q.x - r * 0.3f, q.y - r * 0.3f}, r * 1.3f,
                            hex(value == 1 ? 0xE8413B : 0x3A4263),
                            hex(value == 1 ? 0x9E1B16 : 0x151A2E)));
  }
}

void face(Canvas& cv, int value) {
  const float s = static_cast<float>(cv.width());
  die(cv, {s / 2, s / 2 - s * 0.02f}, s * 0.88f, 0, value);
}

// A tumbling frame: turned, slightly smaller, with speed lines.
void rolling(Canvas& cv, int frame) {
  const float s = static_cast<float>(cv.width());
  const float angles[4] = {22, 48, 71, 101};
  const int values[4] = {3, 5, 2, 6};
  const float turn = angles[frame % 4];
  for (int k = 0; k < 3; ++k) {
    // Three arcs of 50 degrees, 120 apart: with turn 22 they start at 222, 342 and 462, so angles
    // above 360 are passed on.
    const float a0 = 200 + turn + k * 120;
    cv.arc({s / 2, s / 2}, s * 0.46f, s * 0.035f, a0, a0 + 50,
           Paint::solid(withAlpha(white, 0.55f)));
  }
  die(cv, {s / 2, s / 2}, s * 0.66f, turn, values[frame % 4]);
}

// The die waiting for a throw: a glowing die with its pips, so it reads as "throw me", never
// as a refresh button.
void idleDie(Canvas& cv) {
  const float s = static_cast<float>(cv.width());
  cv.circle(
      {s / 2, s / 2}, s * 0.49f,
      Paint::radial({s / 2, s / 2}, s * 0.49f, withAlpha(hex(0xFFF3B0), 0.7f), withAlpha(gold, 0)));
  die(cv, {s / 2, s / 2 - s * 0.02f}, s * 0.74f, -12, 5);
}

}  // namespace

void addDiceArt(PictureBook& book) {
  for (int v = 1; v <= 6; ++v) {
    // `v` is captured by value because the painter runs after the loop has ended.
    book["dice_" + std::to_string(v)] = {96, 96, [v](Canvas& cv) { face(cv, v); }};
    book["dice_face_" + std::to_string(v)] = {144, 144, [v](Canvas& cv) { face(cv, v); }};
  }
  // Names count from 1, frames from 0: dice_roll_1 is turned by 22 degrees and shows 3.
  for (int f = 1; f <= 4; ++f)
    book["dice_roll_" + std::to_string(f)] = {144, 144, [f](Canvas& cv) { rolling(cv, f - 1); }};
  book["dice_idle"] = {144, 144, idleDie};
  // The plate under the match die is tinted with the seat colour: painted in greys.
  book["dice_background"] = {
      120, 120, [](Canvas& cv) {
        cv.roundRect(4, 8, 116, 118, 26, Paint::solid(withAlpha(hex(0), 0.3f)), 5);
        cv.roundRect(4, 4, 116, 114, 26, Paint::solid(hex(0x8A8A8A)));
        cv.roundRect(8, 7, 112, 108, 23, Paint::vertical(7, white, 108, hex(0xD4D4D4)));
      }};
  book["dice_shadow"] = {120, 120, [](Canvas& cv) {
                           cv.roundRect(4, 4, 116, 114, 26,
                                        Paint::solid(withAlpha(hex(0x0D1230), 0.55f)));
                         }};
  book["dice_arrow"] = {
      64, 64, [](Canvas& cv) {
        const std::vector<P> a{{32, 60}, {6, 30}, {21, 30}, {21, 4}, {43, 4}, {43, 30}, {58, 30}};
        // Subtracting 3 grows the outline by 3 pixels, which leaves a white edge round the arrow
        // painted next.
        cv.fill(
            0, 0, 64, 64, [&](float x, float y) { return sdPolygon(x, y, a) - 3; },
            Paint::solid(white));
        cv.polygon(a, Paint::vertical(4, hex(0xFFE27A), 60, goldDeep));
      }};
}

}  // namespace zx::art
