/*
 * Text is drawn and measured from one small table of characters, each a list of lines and arcs in
 * units of the text height. glyphOf() looks a character up and both public functions go through
 * it, so they agree on which characters count. strokeText() first asks strokeTextWidth() for the
 * total, starts half of that left of the centre, then draws each character's strokes and moves on
 * by its width plus kGap. Characters without a glyph, such as a space, are dropped and take up no
 * room.
 */
#include "game/scenes/art/glyphs.h"

#include <vector>

namespace zx::art {

namespace {

// In a box 0..1 wide-ish, 0..1 tall (y down). An arc is centre, radius, from and to degrees.
struct Stroke {
  bool arc;
  // For a line, (a, b) is the start, (c, d) the end and e is unused.
  float a, b, c, d, e;
};
struct Glyph {
  float width;
  std::vector<Stroke> strokes;
};
Stroke L(float x0, float y0, float x1, float y1) { return {false, x0, y0, x1, y1, 0}; }
Stroke A(float cx, float cy, float r, float from, float to) { return {true, cx, cy, r, from, to}; }

const Glyph* glyphOf(char ch) {
  // Static, so the pointers handed out stay valid. Angles may pass 360 to keep an arc going one
  // way, as 200 to 450 does in the 3.
  static const Glyph digits[] = {
      {0.7f, {A(0.35f, 0.5f, 0.35f, 0, 360)}},
      {0.5f, {L(0.3f, 0, 0.3f, 1), L(0.05f, 0.22f, 0.3f, 0), L(0.05f, 1, 0.5f, 1)}},
      {0.7f, {A(0.35f, 0.32f, 0.3f, 180, 380), L(0.63f, 0.42f, 0.05f, 1), L(0.05f, 1, 0.68f, 1)}},
      {0.7f, {A(0.33f, 0.27f, 0.25f, 200, 450), A(0.33f, 0.73f, 0.28f, 270, 520)}},
      {0.75f, {L(0.55f, 0, 0.55f, 1), L(0.55f, 0, 0.02f, 0.7f), L(0.02f, 0.7f, 0.75f, 0.7f)}},
  };
  static const Glyph letters[] = {
      {0.8f, {L(0.4f, 0, 0.02f, 1), L(0.4f, 0, 0.78f, 1), L(0.17f, 0.64f, 0.63f, 0.64f)}},  // A
      {0.82f,
       {L(0.05f, 0, 0.05f, 1), L(0.05f, 0, 0.3f, 0), L(0.05f, 1, 0.3f, 1),
        A(0.3f, 0.5f, 0.5f, 270, 450)}},                                            // D
      {0.3f, {L(0.15f, 0, 0.15f, 1)}},                                              // I
      {0.75f, {L(0.05f, 1, 0.05f, 0), L(0.05f, 0, 0.7f, 1), L(0.7f, 1, 0.7f, 0)}},  // N
      {0.9f, {A(0.45f, 0.5f, 0.45f, 0, 360)}},                                      // O
      {0.72f,
       {L(0.05f, 1, 0.05f, 0), L(0.05f, 0, 0.38f, 0), A(0.38f, 0.27f, 0.27f, 270, 450),
        L(0.38f, 0.54f, 0.05f, 0.54f), L(0.35f, 0.54f, 0.7f, 1)}},                    // R
      {0.75f, {L(0.02f, 0, 0.73f, 1), L(0.73f, 0, 0.02f, 1)}},                        // X
      {0.72f, {L(0.05f, 0, 0.68f, 0), L(0.68f, 0, 0.05f, 1), L(0.05f, 1, 0.7f, 1)}},  // Z
      {0.72f,
       {L(0.05f, 0, 0.05f, 1), L(0.05f, 0, 0.35f, 0), A(0.35f, 0.25f, 0.25f, 270, 450),
        L(0.35f, 0.5f, 0.05f, 0.5f), L(0.05f, 0.5f, 0.4f, 0.5f), A(0.4f, 0.75f, 0.25f, 270, 450),
        L(0.4f, 1, 0.05f, 1)}},                                                                 // B
      {0.9f, {A(0.45f, 0.5f, 0.45f, 0, 315), L(0.5f, 0.55f, 0.9f, 0.55f)}},                     // G
      {0.74f, {L(0.02f, 0, 0.37f, 0.5f), L(0.72f, 0, 0.37f, 0.5f), L(0.37f, 0.5f, 0.37f, 1)}},  // Y
  };
  if (ch >= '0' && ch <= '4') return &digits[ch - '0'];
  // The indices follow the table's order, which is not alphabetical; a new letter is simplest
  // added at the end of both.
  switch (ch) {
    case 'A':
      return &letters[0];
    case 'D':
      return &letters[1];
    case 'I':
      return &letters[2];
    case 'N':
      return &letters[3];
    case 'O':
      return &letters[4];
    case 'R':
      return &letters[5];
    case 'X':
      return &letters[6];
    case 'Z':
      return &letters[7];
    case 'B':
      return &letters[8];
    case 'G':
      return &letters[9];
    case 'Y':
      return &letters[10];
    default:
      return nullptr;
  }
}

constexpr float kGap = 0.28f;

}  // namespace

float strokeTextWidth(std::string_view text, float height) {
  float w = 0;
  for (char ch : text)
    if (const Glyph* g = glyphOf(ch)) w += (g->width + kGap) * height;
  // Takes off the gap after the last character. "10" at height 100 gives (0.98 + 0.78) * 100 - 28
  // = 148.
  return w > 0 ? w - kGap * height : 0;
}

void strokeText(Canvas& canvas, std::string_view text, P centre, float height, float weight,
                const Paint& paint) {
  float x = centre.x - strokeTextWidth(text, height) / 2;
  const float top = centre.y - height / 2;
  for (char ch : text) {
    const Glyph* g = glyphOf(ch);
    if (!g) continue;
    for (const Stroke& s : g->strokes) {
      if (s.arc) {
        canvas.arc({x + s.a * height, top + s.b * height}, s.c * height, weight, s.d, s.e, paint);
      } else {
        // A capsule takes a radius and an arc a full thickness, hence the half here; without it
        // lines would be twice as thick as curves.
        canvas.capsule({x + s.a * height, top + s.b * height},
                       {x + s.c * height, top + s.d * height}, weight / 2, paint);
      }
    }
    x += (g->width + kGap) * height;
  }
}

}  // namespace zx::art
