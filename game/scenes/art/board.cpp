// The match board in one picture, and the pieces the pass-and-play board is built from.
#include <array>
#include <string>

#include "game/scenes/art/catalogue.h"
#include "game/scenes/art/marks.h"
#include "game/scenes/art/palette.h"

namespace zx::art {

namespace {

using namespace palette;

// matchBoard places its squares by this constant but takes the outer plate from the picture's
// width, so the two agree only while the picture is 15 * 60 = 900 pixels wide.
constexpr int kCell = 60;  // match board: 15 x 15 squares of 60 pixels

// Grid squares have row 0 at the bottom; a quarter turn goes clockwise about the centre.
struct Grid {
  float c, r;
};
Grid turned(Grid g, int turns) {
  // Works relative to the centre square (7, 7), where a clockwise quarter turn maps (dx, dy) to
  // (dy, -dx). One turn of {6, 1} takes (-1, -6) to (-6, 1), which is {1, 8}. This lets matchBoard
  // write seat 0's squares once and turn them for the other seats.
  float dx = g.c - 7, dy = g.r - 7;
  for (int k = 0; k < turns; ++k) {
    const float nx = dy, ny = -dx;
    dx = nx, dy = ny;
  }
  return {dx + 7, dy + 7};
}
// Rows count up from the bottom while pixels count down from the top, so {6, 1} lands at (360,
// 780).
P cellTopLeft(Grid g) { return {g.c * kCell, (14 - g.r) * kCell}; }

void cell(Canvas& cv, float x, float y, float size, Rgba fill, Rgba edge) {
  const float inset = size * 0.04f;
  cv.roundRect(x + inset, y + inset, x + size - inset, y + size - inset, size * 0.14f,
               Paint::vertical(y, lighter(fill, 0.12f), y + size, fill));
  cv.roundRectRing(x + inset, y + inset, x + size - inset, y + size - inset, size * 0.14f,
                   size * 0.03f, Paint::solid(edge));
}

// An arrow pointing along (dx, dy) (pixels, y down), centred in a square.
void arrow(Canvas& cv, P c, float size, float dx, float dy, Rgba colour) {
  // Builds a point from a step along the direction and one across it, the across axis being (-dy,
  // dx). The direction must have length 1, since it also scales the arrow: with (0, -1) and size
  // 60 the tip lies 20.4 pixels above c.
  auto at = [&](float along, float across) {
    return P{c.x + (dx * along - dy * across) * size, c.y + (dy * along + dx * across) * size};
  };
  cv.polygon({at(0.34f, 0), at(0.02f, 0.3f), at(0.02f, 0.11f), at(-0.32f, 0.11f),
              at(-0.32f, -0.11f), at(0.02f, -0.11f), at(0.02f, -0.3f)},
             Paint::solid(colour));
}

void starMark(Canvas& cv, P c, float size, Rgba colour) {
  cv.star({c.x, c.y + size * 0.02f}, size * 0.36f, size * 0.16f, 5,
          Paint::solid(withAlpha(ink, 0.12f)), 3);
  cv.star(c, size * 0.33f, size * 0.145f, 5,
          Paint::vertical(c.y - size * 0.3f, lighter(colour, 0.25f), c.y + size * 0.3f, colour));
}

// A yard: a coloured plate with a white court and four pawn places.
void yard(Canvas& cv, float x, float y, float size, Rgba colour) {
  const float m = size * 0.025f;
  cv.roundRect(
      x + m, y + m, x + size - m, y + size - m, size * 0.09f,
      Paint::linear({x, y}, lighter(colour, 0.18f), {x + size, y + size}, darker(colour, 0.12f)));
  const float in = size * 0.16f;
  cv.roundRect(x + in, y + in + size * 0.012f, x + size - in, y + size - in + size * 0.012f,
               size * 0.08f, Paint::solid(withAlpha(darker(colour, 0.5f), 0.35f)), size * 0.02f);
  cv.roundRect(x + in, y + in, x + size - in, y + size - in, size * 0.08f,
               Paint::vertical(y + in, white, y + size - in, cloud));
  // The pawn places sit a sixth of the yard from its centre on both axes: 60 pixels, one board
  // square, in a yard of 360.
  const float c = size / 2, d = size / 6;
  for (P o : {P{-d, -d}, P{d, -d}, P{-d, d}, P{d, d}}) {
    const P p{x + c + o.x, y + c + o.y};
    cv.circle(p, size * 0.085f, Paint::solid(lighter(colour, 0.72f)));
    cv.ring(p, size * 0.085f, size * 0.018f, Paint::solid(colour));
  }
}

// The middle: four triangles pointing home, one per seat (bottom, left, top, right).
void centre(Canvas& cv, float x, float y, float size, const std::array<Rgba, 4>& colours) {
  const P tl{x, y}, tr{x + size, y}, bl{x, y + size}, br{x + size, y + size},
      mid{x + size / 2, y + size / 2};
  // Callers must pass colours in this order. matchBoard's seats fit it because one clockwise turn
  // brings seat 0's lane from the bottom to the left, where seat 1's triangle lies.
  const std::array<std::array<P, 2>, 4> edges{{{bl, br}, {tl, bl}, {tr, tl}, {br, tr}}};
  for (int s = 0; s < 4; ++s) {
    const Rgba c = colours[static_cast<size_t>(s)];
    cv.polygon({edges[s][0], edges[s][1], mid},
               Paint::linear(
                   mid, lighter(c, 0.2f),
                   {(edges[s][0].x + edges[s][1].x) / 2, (edges[s][0].y + edges[s][1].y) / 2}, c));
  }
  // The lines go on after all four triangles so that they cover the seams, and the white disc then
  // covers the point where the lines meet.
  for (P corner : {tl, tr, bl, br})
    cv.capsule(corner, mid, size * 0.012f, Paint::solid(withAlpha(white, 0.85f)));
  cv.circle(mid, size * 0.16f, Paint::solid(white));
  cv.star(mid, size * 0.12f, size * 0.055f, 5,
          Paint::vertical(mid.y - size * 0.12f, gold, mid.y + size * 0.12f, goldDeep));
}

bool inCentre(int c, int r) { return c >= 6 && c <= 8 && r >= 6 && r <= 8; }
bool inCross(int c, int r) { return (c >= 6 && c <= 8) || (r >= 6 && r <= 8); }
// Marks the coloured lanes to the middle, which matchBoard leaves out of its white pass. Indexes 0
// and 14 are outside the range, so the end square of each arm stays white.
bool isStretch(int c, int r) {
  return (c == 7 && r != 7 && r >= 1 && r <= 13) || (r == 7 && c >= 1 && c <= 13 && c != 7);
}

void matchBoard(Canvas& cv) {
  const std::array<Rgba, 4> seats{yellow, green, red, blue};  // seat 0 bottom-left, then clockwise
  const float n = static_cast<float>(cv.width());
  cv.roundRect(0, 0, n, n, 30, Paint::vertical(0, hex(0xFFFFFF), n, hex(0xE9EDF6)));
  for (int c = 0; c < 15; ++c)
    for (int r = 0; r < 15; ++r)
      if (inCross(c, r) && !inCentre(c, r) && !isStretch(c, r)) {
        const P p = cellTopLeft({static_cast<float>(c), static_cast<float>(r)});
        cell(cv, p.x, p.y, kCell, white, line);
      }
  // Start squares and stars are painted over white squares from the loop above, so this loop has
  // to come second.
  for (int s = 0; s < 4; ++s) {
    const Rgba col = seats[static_cast<size_t>(s)];
    for (int k = 1; k <= 5; ++k) {
      const P p = cellTopLeft(turned({7, static_cast<float>(k)}, s));
      cell(cv, p.x, p.y, kCell, col, darker(col, 0.2f));
    }
    const P start = cellTopLeft(turned({6, 1}, s));
    cell(cv, start.x, start.y, kCell, col, darker(col, 0.2f));
    // Seat 0 sets off upwards; each seat after it a quarter turn clockwise.
    const float dirs[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    arrow(cv, {start.x + kCell / 2.f, start.y + kCell / 2.f}, kCell, dirs[s][0], dirs[s][1], white);
    const P st = cellTopLeft(turned({2, 6}, s));
    starMark(cv, {st.x + kCell / 2.f, st.y + kCell / 2.f}, kCell, hex(0x8F9BBE));
    const Grid yc = turned({2.5f, 2.5f}, s);
    // 2.5 is the middle of squares 0 to 5, so stepping back 2.5 from the turned centre gives the
    // yard's corner. Seat 0 starts at y = (14 - 2.5 - 2.5) * 60 = 540; seat 1, centred at {2.5,
    // 11.5}, starts at y = 0.
    yard(cv, (yc.c - 2.5f) * kCell, (14 - yc.r - 2.5f) * kCell, 6 * kCell, col);
  }
  centre(cv, 6 * kCell, 6 * kCell, 3 * kCell, seats);
  cv.roundRectRing(2, 2, n - 2, n - 2, 28, 5, Paint::solid(hex(0x2A3358)));
}

struct Colour {
  const char* word;
  Rgba rgb;
};
// Each word becomes the end of five picture names and is also passed to colourLetter, so changing
// one renames its pictures.
const std::array<Colour, 4> kOffline{
    {{"red", softRed}, {"green", softGreen}, {"blue", softBlue}, {"yellow", softYellow}}};

void addOfflinePieces(PictureBook& book) {
  book["offline_board"] = {
      1040, 1040, [](Canvas& cv) {
        const float n = 1040;
        cv.roundRect(0, 0, n, n, 34, Paint::vertical(0, white, n, hex(0xE6EAF4)));
        cv.roundRectRing(3, 3, n - 3, n - 3, 32, 6, Paint::solid(hex(0x2A3358)));
      }};
  book["square_track"] = {70, 70, [](Canvas& cv) { cell(cv, 0, 0, 70, white, line); }};
  book["square_star"] = {70, 70, [](Canvas& cv) {
                           cell(cv, 0, 0, 70, white, line);
                           starMark(cv, {35, 35}, 70, hex(0x8F9BBE));
                         }};
  // The middle, with red at the bottom, blue left, green top and yellow right.
  book["offline_home_centre"] = {
      210, 210, [](Canvas& cv) {
        centre(cv, 0, 0, 210, {softRed, softBlue, softGreen, softYellow});
      }};
  for (const Colour& k : kOffline) {
    const std::string w = k.word;
    const Rgba c = k.rgb;
    // The painters outlive this loop pass, so they capture the colour and the word by value.
    book["square_" + w] = {70, 70, [c](Canvas& cv) { cell(cv, 0, 0, 70, c, darker(c, 0.2f)); }};
    book["square_home_" + w] = {70, 70, [c](Canvas& cv) {
                                  cell(cv, 0, 0, 70, darker(c, 0.08f), darker(c, 0.3f));
                                  cv.star({35, 36}, 24, 10, 5, Paint::solid(white));
                                }};
    book["offline_yard_" + w] = {416, 416, [c, w](Canvas& cv) {
                                   yard(cv, 0, 0, 416, c);
                                   paintColourLetter(cv, {208, 208}, 30, colourLetter(w));
                                 }};
    // The frame looks the same for each colour. Its 444 pixels are the yard's 416 plus 14 on each
    // side, so the ring from 14 to 430 follows the yard's outline when both share a centre, with a
    // margin left for the glow.
    book["offline_frame_" + w] = {
        444, 444, [](Canvas& cv) {
          cv.roundRectRing(14, 14, 430, 430, 44, 16, Paint::solid(withAlpha(gold, 0.45f)), 10);
          cv.roundRectRing(14, 14, 430, 430, 44, 9, Paint::vertical(0, hex(0xFFF3B0), 444, gold));
        }};
    book["offline_finish_" + w] = {
        416, 416, [c](Canvas& cv) {
          cv.roundRect(10, 10, 406, 406, 36, Paint::solid(withAlpha(darker(c, 0.25f), 0.9f)));
          cv.roundRectRing(26, 26, 390, 390, 28, 6, Paint::solid(withAlpha(white, 0.8f)));
          cv.star({208, 96}, 46, 20, 5, Paint::vertical(50, hex(0xFFF3B0), 140, gold));
        }};
  }
}

}  // namespace

void addBoardArt(PictureBook& book) {
  book["board"] = {900, 900, matchBoard};
  book["square"] = {4, 4, [](Canvas&) {}};  // the board shows the squares; the marker stays clear
  addOfflinePieces(book);
}

}  // namespace zx::art
